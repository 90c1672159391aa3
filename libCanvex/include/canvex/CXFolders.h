#pragma once
// Where the engine finds what ships and where it keeps what it writes.
//
// The program's folder holds what ships: the plug-ins (data/*_dll, the only
// place plug-ins load from) and the default files. It is only read. What the
// engine writes lives in three user folders, each laid out like the program's
// folder (a configured path such as ".\config\keymap.dat" is taken below the
// folder of its kind):
// - config: config.ini, the key map, the parameter register, the tool and
//   effect lists (and the GUI's size templates and window layout);
// - data: the brush list with the pictures of imported brushes, the palette
//   list and the brush textures;
// - state: the log folder.
// A user file that is missing is seeded from the program's folder when that
// holds one at the same place; a damaged one is kept as "<file>.bak" and the
// shipped one takes its place.
//
// One folder for everything (the program's folder, as Canvex::SetStartDirectory
// sets it) is the case where all four are the same.

#include <string>

struct CXFolders {
  std::string program;
  std::string config;
  std::string data;
  std::string state;

  // All four the same folder.
  static CXFolders Single(const std::string& dir) { return CXFolders{dir, dir, dir, dir}; }
};
