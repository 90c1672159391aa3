#include "engine/ConfigFileUtil.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cx::config_file {

std::string JoinStartDir(const std::string& start_dir, const std::string& file_name) {
  std::string name = file_name;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (start_dir.empty()) return name;
  return start_dir + "/" + name;
}

std::string KeepBackup(const std::string& path) {
  const std::string bak = path + ".bak";
  std::error_code ec;
  std::filesystem::copy_file(path, bak, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? std::string() : bak;
}

bool MakeParentDir(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  return std::filesystem::is_directory(parent, ec);
}

}  // namespace cx::config_file
