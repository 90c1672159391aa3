#pragma once
// Small steps shared by the readers and writers of the user's configuration
// files: the engine's (key map, parameter register, brush list) and the
// program's own (size templates, window layout).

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

// Copies the shipped file to `path` when `path` does not exist yet (its folder
// is made); true when it did. An empty `shipped` does nothing.
bool SeedFile(const std::string& shipped, const std::string& path);

// A user file that could not be read: keeps it as "<path>.bak" (see
// KeepBackup), then puts the shipped file in its place when there is one.
// `what` names the file in the log; unless `tell_user` is false (a file the
// program keeps for itself, such as the window arrangement), an alert names
// the file and its backup.
enum class Damaged {
  kReplaced,   // the shipped copy now stands at `path`: read it again
  kBackedUp,   // kept as "<path>.bak"; nothing ships to take its place
  kUntouched,  // the backup failed: `path` must not be written over
};
Damaged ReplaceDamaged(const std::string& path, const std::string& shipped, const char* what,
                       bool tell_user = true);

}  // namespace cx::config_file
