/*
 * Resolves a listed path, tries to load the library and, if that fails, chooses how loudly to
 * report it by whether the file exists.
 */
#include "engine/PluginLibrary.h"

#include "canvex/OutputError.h"
#include "platform/FileSystem.h"

namespace cx::plugin {

std::string ListedLibraryFile(const std::string& start_dir, const std::string& path) {
  // With either part empty there is nothing to join, and the path goes back unchanged, separators
  // included.
  if (start_dir.empty() || path.empty()) return path;
  return platform::JoinPath(platform::ToSlashes(start_dir), path);
}

platform::LibraryHandle LoadListedLibrary(const std::string& start_dir, const std::string& path,
                                          const char* failure_text, bool alert_on_failure) {
  const std::string file = ListedLibraryFile(start_dir, path);
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  platform::LibraryHandle lib = loader.Load(file);
  if (lib != nullptr) return lib;
  // Fetched straight after the failed load, before later platform calls can replace the loader's
  // message.
  const std::string reason = loader.LastError();
  // Checks the native file name, since the listed one may carry another system's extension.
  if (!platform::PathExists(platform::NativeLibraryPath(file))) {
    OutputError::PushLog(LOG_LEVEL_1, failure_text, path.c_str());
    return nullptr;
  }
  if (alert_on_failure) {
    OutputError::Alert(failure_text, path.c_str());
  } else {
    OutputError::PushLog(LOG_LEVEL_2, failure_text, path.c_str());
  }
  if (!reason.empty()) OutputError::PushLog(LOG_LEVEL_2, "loader: ", reason.c_str());
  return nullptr;
}

}  // namespace cx::plugin
