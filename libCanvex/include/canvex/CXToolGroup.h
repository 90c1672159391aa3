#pragma once
// A named group of tools as the tool list orders them. The group does not
// own its tools: the tool manager that made them does.
//
// Threading: GUI thread only.

#include <string>
#include <vector>

class ICXTool;

class CXToolGroup {
 public:
  CXToolGroup() = default;
  ~CXToolGroup() = default;
  CXToolGroup(const CXToolGroup&) = default;
  CXToolGroup& operator=(const CXToolGroup&) = default;

  // Keeps at most 255 bytes, never half a character.
  void SetName(const char* name);
  const char* GetName() const { return m_Name.c_str(); }
  void GetName(char dst[256]) const;

  void AddTool(ICXTool* tool);  // duplicates allowed
  int GetToolSize() const { return static_cast<int>(m_Tools.size()); }
  // Null when the index is out of range.
  ICXTool* GetToolAtIndex(int index) const;
  // The first tool whose module name equals the argument exactly, or null.
  ICXTool* GetCXToolFromName(const char* module_name) const;

  // Copy a name into a 256-byte buffer; false when the index is out of
  // range or no tool has the other name.
  bool GetToolName(int index, char dst[256]) const;
  bool GetToolName(const char* display_name, char dst[256]) const;
  bool GetDisplayName(int index, char dst[256]) const;
  bool GetDisplayName(const char* module_name, char dst[256]) const;

  // The tool of this group that the tool palette shows as chosen.
  void SetSelectTool(int index) { m_SelectIndex = index; }
  int GetSelectTool() const { return m_SelectIndex; }

 private:
  std::string m_Name;
  std::vector<ICXTool*> m_Tools;  // not owned
  int m_SelectIndex = 0;
};

// C exports for plug-ins that build groups themselves.
extern "C" {
CXToolGroup* CreateCXToolGroup();
// Frees the group (not its tools) when *group is not null and sets it null.
void ReleaseCXToolGroup(CXToolGroup** group);
}
