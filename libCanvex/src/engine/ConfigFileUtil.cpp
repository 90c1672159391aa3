#include "engine/ConfigFileUtil.h"


#include "platform/FileSystem.h"

namespace cx::config_file {

std::string JoinStartDir(const std::string& start_dir, const std::string& file_name) {
  if (file_name.empty()) return std::string();  // no file configured: never the folder itself
  return platform::JoinPath(start_dir, platform::ConfigPathToUtf8(file_name));
}

std::string KeepBackup(const std::string& path) {
  const std::string bak = path + ".bak";
  // Through a temporary file: a copy cut short (a full disk, a signal during
  // the copy) leaves no half backup, and an older backup stays until the new
  // one is whole.
  std::string data;
  if (!platform::ReadWholeFile(path, data) || !platform::WriteFileAtomically(bak, data)) return std::string();
  return bak;
}

bool MakeParentDir(const std::string& path) {
  const std::string dir = platform::SplitPath(path).dir;
  return dir.empty() || platform::CreateDirectories(dir);
}

}  // namespace cx::config_file
