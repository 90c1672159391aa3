/*
 * Builds the paths of the GUI's settings files from one set of folders, which ProgramFolders must
 * supply first.
 */
#include "AppFolders.h"

#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

CXFolders ProgramFolders(const std::string& program_dir) {
  const platform::UserFolderPaths user = platform::FindUserFolders("pravelo", "PRAVELO_HOME");
  // Filled by position: a swapped pair would send files to the wrong folder.
  return CXFolders{program_dir, user.config, user.data, user.state};
}

std::string SizeTemplateFile(const CXFolders& folders) { return platform::JoinPath(folders.config, "size_template.ini"); }

std::string LayoutFile(const CXFolders& folders) { return platform::JoinPath(folders.config, "layout.ini"); }

std::string ShippedSizeTemplateFile(const CXFolders& folders) {
  return platform::JoinPath(folders.program, "size_template.ini");
}

// Covers the size templates only; no layout file is seeded here, so LayoutFile may name a missing
// file.
void SeedGuiFiles(const CXFolders& folders) {
  // Seeded as the engine seeds its files: whole and on the disk, or not at all.
  cx::config_file::SeedFile(ShippedSizeTemplateFile(folders), SizeTemplateFile(folders));
}
