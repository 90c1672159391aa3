/*
 * Lists the files of a texture folder under the start directory and translates between a texture's
 * name, index and path. Open has to run after SetStartDir, and an index is a position in the list
 * it filled.
 */
#include "canvex/CXBrushTextureMG.h"

#include <cstring>

#include "brush/BrushText.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

bool CXBrushTextureMG::Open(const char* folder) {
  m_Folder = folder ? folder : "";
  const std::string path = platform::JoinPath(m_StartDir, m_Folder);
  if (!platform::DirectoryExists(path)) platform::CreateDirectories(path);
  // Checked again because creating the folder may have failed.
  if (!platform::DirectoryExists(path)) return false;
  for (std::string& name : platform::ListDirectory(path, "*")) m_FileNames.push_back(std::move(name));
  return true;
}

int CXBrushTextureMG::GetBrushTextureIndex(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_FileNames.size(); ++i)
    if (m_FileNames[i] == name) return static_cast<int>(i);
  return -1;
}

void CXBrushTextureMG::GetBrushTexturePath(char* buf, int buf_size, int index) const {
  if (!buf || buf_size <= 0 || index < 0 || index >= GetBrushTextureCount()) return;
  std::string path = platform::JoinPath(platform::JoinPath(m_StartDir, m_Folder), m_FileNames[index]);
  // One byte is reserved for the terminator, and the cut keeps UTF-8 characters whole. With a bad
  // index the buffer is left untouched.
  std::string cut = platform::CutUtf8(path, static_cast<size_t>(buf_size - 1));
  std::memcpy(buf, cut.c_str(), cut.size() + 1);
}

void CXBrushTextureMG::SetBrushTextureComboBox(std::vector<std::string>& names) const {
  names.insert(names.end(), m_FileNames.begin(), m_FileNames.end());
}
