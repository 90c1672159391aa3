#include "AppFolders.h"

#include <QFile>
#include <QString>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

CXFolders ProgramFolders(const std::string& program_dir) {
  const platform::UserFolderPaths user = platform::FindUserFolders("pravelo", "PRAVELO_HOME");
  return CXFolders{program_dir, user.config, user.data, user.state};
}

std::string SizeTemplateFile(const CXFolders& folders) { return platform::JoinPath(folders.config, "size_template.ini"); }

std::string LayoutFile(const CXFolders& folders) { return platform::JoinPath(folders.config, "layout.ini"); }

void SeedGuiFiles(const CXFolders& folders) {
  const std::string shipped = platform::JoinPath(folders.program, "size_template.ini");
  const std::string mine = SizeTemplateFile(folders);
  if (shipped == mine || platform::PathExists(mine) || !platform::FileExists(shipped)) return;
  platform::CreateDirectories(folders.config);
  QFile::copy(QString::fromStdString(shipped), QString::fromStdString(mine));
  // A copy keeps the read-only mode of an installed file: the user's copy is theirs.
  QFile(QString::fromStdString(mine)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                     QFile::ReadOther);
}
