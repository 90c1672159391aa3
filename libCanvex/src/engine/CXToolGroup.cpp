/*
 * Holds a named, ordered list of tool pointers and finds tools by index, module name or display
 * name. Lookups scan the list in the order of AddTool, so the first of several equal names wins.
 * Text results are copied into 256-byte buffers supplied by the caller, and a false result from
 * the tool lookups leaves the buffer untouched.
 */
#include "canvex/CXToolGroup.h"

#include <cstring>

#include "canvex/ICXTool.h"
#include "platform/TextEncoding.h"

namespace {

// Copies at most 255 bytes and then the terminator, so a 300-byte name arrives as its first 255
// bytes and still counts as success.
bool CopyName(const char* name, char dst[256]) {
  if (name == nullptr) return false;
  const std::size_t n = strnlen(name, 255);
  std::memcpy(dst, name, n);
  dst[n] = '\0';
  return true;
}

bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

void CXToolGroup::SetName(const char* name) { m_Name = platform::CutUtf8(name ? name : "", 255); }

void CXToolGroup::GetName(char dst[256]) const { CopyName(m_Name.c_str(), dst); }

// A null pointer is accepted and takes up an index; the name searches step over it.
void CXToolGroup::AddTool(ICXTool* tool) { m_Tools.push_back(tool); }

ICXTool* CXToolGroup::GetToolAtIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Tools.size()) return nullptr;
  return m_Tools[static_cast<std::size_t>(index)];
}

ICXTool* CXToolGroup::GetCXToolFromName(const char* module_name) const {
  for (ICXTool* tool : m_Tools) {
    if (tool && SameName(tool->GetName(), module_name)) return tool;
  }
  return nullptr;
}

bool CXToolGroup::GetToolName(int index, char dst[256]) const {
  ICXTool* tool = GetToolAtIndex(index);
  return tool && CopyName(tool->GetName(), dst);
}

bool CXToolGroup::GetToolName(const char* display_name, char dst[256]) const {
  for (ICXTool* tool : m_Tools) {
    // The search ends at the first matching display name, even if that tool has no module name and
    // the copy returns false.
    if (tool && SameName(tool->GetDisplayName(), display_name)) return CopyName(tool->GetName(), dst);
  }
  return false;
}

bool CXToolGroup::GetDisplayName(int index, char dst[256]) const {
  ICXTool* tool = GetToolAtIndex(index);
  return tool && CopyName(tool->GetDisplayName(), dst);
}

bool CXToolGroup::GetDisplayName(const char* module_name, char dst[256]) const {
  ICXTool* tool = GetCXToolFromName(module_name);
  return tool && CopyName(tool->GetDisplayName(), dst);
}

CXToolGroup* CreateCXToolGroup() { return new CXToolGroup(); }

// Takes the address of the caller's pointer and clears it, so a second call does nothing. Other
// copies of the pointer are left dangling.
void ReleaseCXToolGroup(CXToolGroup** group) {
  if (group == nullptr || *group == nullptr) return;
  delete *group;
  *group = nullptr;
}
