#include "engine/ConfigFileUtil.h"

#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"

namespace cx::config_file {

std::string JoinStartDir(const std::string& start_dir, const std::string& file_name) {
  if (file_name.empty()) return std::string();  // no file configured: never the folder itself
  return platform::JoinPath(start_dir, platform::ConfigPathToUtf8(file_name));
}

std::string KeepBackup(const std::string& path) {
  const std::string bak = path + ".bak";
  std::error_code ec;
  std::filesystem::copy_file(path, bak, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? std::string() : bak;
}

bool MakeParentDir(const std::string& path) {
  const std::string dir = platform::SplitPath(path).dir;
  return dir.empty() || platform::CreateDirectories(dir);
}

}  // namespace cx::config_file
