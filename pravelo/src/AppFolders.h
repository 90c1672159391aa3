#pragma once
// The folders the program runs with: its own folder (what ships: plug-ins and
// the default files, only read) and the user's folders, from PRAVELO_HOME or
// the XDG variables (see platform/UserFolders.h). The GUI's own user files,
// the size templates and the window layout, live in the config folder.

#include <string>

#include "canvex/CXFolders.h"

// The folders for a program in `program_dir`; the user folders are empty
// when the environment does not say where they are.
CXFolders ProgramFolders(const std::string& program_dir);

// Copies the GUI's shipped default files to the user's config folder where
// the user has none yet (written whole, as a new file of the user's).
void SeedGuiFiles(const CXFolders& folders);

// The GUI's files in the config folder.
std::string SizeTemplateFile(const CXFolders& folders);
std::string LayoutFile(const CXFolders& folders);
// The size templates that ship in the program's folder.
std::string ShippedSizeTemplateFile(const CXFolders& folders);
