#include "LayoutWrite.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"

namespace {

// QSettings shares one parsed copy per path among its objects and reads the
// file again only when it changed, so the read's status of an object at
// `path` depends on the objects before it. A copy under a new name is read
// for certain.
bool Parses(const std::string& path) {
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("layout.ini"));
  if (!dir.isValid() || !QFile::copy(QString::fromStdString(path), copy)) return true;  // nothing to judge
  QSettings settings(copy, QSettings::IniFormat);
  // A section's lines are parsed when its keys are first asked for: a line
  // cut short inside a section shows only then.
  settings.allKeys();
  return settings.status() != QSettings::FormatError;
}

}  // namespace

bool WriteLayoutFile(const std::string& path, const std::function<void(QSettings&)>& fill) {
  const QString name = QString::fromStdString(path);
  // QSettings reads the file before it writes: a named pipe there would hold
  // up the quit until someone wrote to it. Such a file is left as it is.
  if (platform::PathExists(path) && !platform::FileExists(path)) return false;
  if (platform::FileExists(path) && !Parses(path)) {
    // The arrangement is the program's own and is written afresh from the
    // windows as they are: the backup is logged, the user is not stopped.
    if (cx::config_file::ReplaceDamaged(path, std::string(), "window layout ini file", false) ==
        cx::config_file::Damaged::kUntouched) {
      return false;
    }
    // Kept: the new layout starts from nothing.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  QSettings s(name, QSettings::IniFormat);
  fill(s);
  s.sync();
  return s.status() == QSettings::NoError;
}
