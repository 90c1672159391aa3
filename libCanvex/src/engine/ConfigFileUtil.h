#pragma once
// Small steps shared by the readers and writers of the engine's own
// configuration files (key map, parameter register, brush list).

#include <string>

namespace cx::config_file {

// Start directory and a configured file name joined as the engine joins them
// ("<dir>/<name>"), the name's "\\" separators taken as "/". An empty name
// gives "" (a path no file can have), never the start directory itself.
std::string JoinStartDir(const std::string& start_dir, const std::string& file_name);

// Copies a file that could not be read to "<path>.bak" so the user's data is
// never lost; returns the backup's path, or "" when the copy failed (then
// "<path>.bak" is as it was before).
std::string KeepBackup(const std::string& path);

// Creates the folder that will hold path when it is missing; false on failure.
bool MakeParentDir(const std::string& path);

}  // namespace cx::config_file
