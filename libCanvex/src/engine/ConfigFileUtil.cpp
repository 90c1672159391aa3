#include "canvex/ConfigFileUtil.h"

#include "canvex/CXAtomicFile.h"
#include "canvex/OutputError.h"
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
  if (!platform::ReadWholeFile(path, data) || !CXAtomicFile::WriteWhole(bak, data)) return std::string();
  return bak;
}

bool MakeParentDir(const std::string& path) {
  const std::string dir = platform::SplitPath(path).dir;
  return dir.empty() || platform::CreateDirectories(dir);
}

bool SeedFile(const std::string& shipped, const std::string& path) {
  if (shipped.empty() || path.empty() || shipped == path || platform::PathExists(path)) return false;
  std::string data;
  if (!platform::FileExists(shipped) || !platform::ReadWholeFile(shipped, data)) return false;
  if (!MakeParentDir(path) || !CXAtomicFile::WriteWhole(path, data)) {
    OutputError::PushLog(LOG_LEVEL_2, "can't seed the user file ", path.c_str());
    return false;
  }
  OutputError::PushLog(LOG_LEVEL_0, "user file seeded from the program's folder: ", path.c_str());
  return true;
}

Damaged ReplaceDamaged(const std::string& path, const std::string& shipped, const char* what, bool tell_user) {
  const std::string name = std::string(what) + " ";
  if (!platform::FileExists(path)) {
    // No file was configured (the name is empty and the path a folder) or it
    // could not be made: nothing of the user's is there to keep or replace.
    OutputError::PushLog(LOG_LEVEL_2, (name + "is no file: ").c_str(), path.c_str());
    return Damaged::kUntouched;
  }
  // The user is told as well as the log: settings, keys or brushes they set up
  // are not what they were, and the backup is where to find them.
  const auto tell = [tell_user](const std::string& text) {
    if (tell_user) OutputError::Alert(text.c_str());
  };
  const std::string bak = KeepBackup(path);
  if (bak.empty()) {
    // Without a backup the user's file must not be replaced.
    OutputError::PushLog(LOG_LEVEL_2, (name + "is damaged and could not be kept as ").c_str(), (path + ".bak").c_str());
    tell("設定ファイルが読み込めません: " + path +
         "\nバックアップが作れないため、このファイルは書き換えずに初期設定で続けます。");
    return Damaged::kUntouched;
  }
  OutputError::PushLog(LOG_LEVEL_1, (name + "is damaged, kept as ").c_str(), bak.c_str());
  const std::string kept = "\n元のファイルは " + bak + " に残してあります。";
  std::string data;
  if (shipped.empty() || shipped == path || !platform::FileExists(shipped) || !platform::ReadWholeFile(shipped, data) ||
      !CXAtomicFile::WriteWhole(path, data)) {
    tell("設定ファイルが読み込めないため、初期設定で続けます: " + path + kept);
    return Damaged::kBackedUp;
  }
  OutputError::PushLog(LOG_LEVEL_1, (name + "replaced by the one of the program's folder: ").c_str(), shipped.c_str());
  tell("設定ファイルが読み込めないため、初期設定に戻しました: " + path + kept);
  return Damaged::kReplaced;
}

}  // namespace cx::config_file
