#pragma once
// The list of brush textures: the names of the entries of the texture folder
// below the start directory, read once at start-up. The brush edit dialog
// lists the names, turns the chosen one into a path for CXBrush::AddTexture
// and finds a brush's texture again by its file name.
//
// Threading: GUI thread only.

#include <string>
#include <vector>

class CXBrushTextureMG {
 public:
  void SetStartDir(const char* dir) { m_StartDir = dir ? dir : ""; }
  // Lists the folder (created with its parents when missing): every entry
  // name, sorted, replacing an earlier listing; false when the folder cannot
  // be listed.
  bool Open(const char* folder);

  int GetBrushTextureCount() const { return static_cast<int>(m_FileNames.size()); }
  // Index of the first name equal to `name` (case-sensitive), -1 if none.
  int GetBrushTextureIndex(const char* name) const;
  // The texture's path (the texture folder below the start directory and the
  // name) into buf; buf is left untouched for an index outside the list.
  void GetBrushTexturePath(char* buf, int buf_size, int index) const;
  // Appends every name in list order (the combo box of the brush dialog).
  void SetBrushTextureComboBox(std::vector<std::string>& names) const;

 private:
  std::string m_StartDir;
  std::string m_Folder;
  std::vector<std::string> m_FileNames;
};
