/*
 * Owns the tools made by plug-in libraries and the groups that list them, and tracks the selected
 * tool. Init has a CXToolXmlVisitor walk the XML list; the visitor hands groups back through
 * AddToolGroup and tools through AdoptTool, and the lookups by name or index then go through the
 * groups. SetSelectTool connects the chosen tool to m_Canvex and the edit pane, with listeners
 * told before and after. End takes all of this down again and also runs from the destructor.
 */
#include "canvex/CXToolMG.h"

#include <algorithm>

#include <tinyxml2.h>

#include "canvex/ICXTool.h"
#include "canvex/IToolEditWndHandle.h"
#include "canvex/OutputError.h"
#include "engine/CXToolXmlVisitor.h"
#include "canvex/ConfigFileUtil.h"
#include "engine/PluginLibrary.h"
#include "platform/FileSystem.h"

CXToolMG::~CXToolMG() { End(); }

// Deleter of the entries in m_Tools. The library handle and a copy of the name are taken first,
// because the tool cannot be asked for them once its library has freed it.
void CXToolMG::ToolRelease::operator()(ICXTool* tool) const {
  void* library = tool->GetDllHandle();
  const std::string name = tool->GetName();
  if (!cx::plugin::ReleaseWithLibrary(&tool, library, "ReleaseCXTool")) {
    OutputError::PushLog(LOG_LEVEL_2, "error: tool without ReleaseCXTool is not freed: ", name.c_str());
  }
}

void CXToolMG::AdoptTool(ICXTool* tool) {
  if (tool != nullptr) m_Tools.emplace_back(tool);
}

void CXToolMG::SetStartDir(const char* dir) { m_StartDir = dir ? dir : ""; }

void CXToolMG::Init(const char* path) {
  m_XmlPath = path ? path : "";
  const std::string file = platform::JoinPath(platform::ToSlashes(m_StartDir),
                                              platform::ConfigPathToUtf8(m_XmlPath));
  // A missing list is written with the defaults first, so the load below reads a file either way.
  if (!platform::PathExists(file)) MakeDefaultToolXmlFile(file);

  tinyxml2::XMLDocument doc;
  if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
    OutputError::PushLog(LOG_LEVEL_1, "faild load tool config xml file");
    // One repair attempt: kUntouched gives up and leaves the manager without tools, kBackedUp has
    // the default list written anew, and any other result goes straight to the second load.
    const auto damaged = cx::config_file::ReplaceDamaged(file, m_ShippedFile, "tool config xml file");
    if (damaged == cx::config_file::Damaged::kUntouched) return;
    if (damaged == cx::config_file::Damaged::kBackedUp) MakeDefaultToolXmlFile(file);
    if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) return;
  }
  CXToolXmlVisitor visitor(this, m_ProgramDir.empty() ? m_StartDir : m_ProgramDir);
  doc.Accept(&visitor);
}

void CXToolMG::End() {
  // Groups go while the tools they list still exist, and both selection pointers are cleared
  // before the first tool is freed. A second End finds empty containers and does nothing.
  for (CXToolGroup* g : m_ToolGroups) delete g;
  m_ToolGroups.clear();
  m_SelectTool.store(nullptr, std::memory_order_release);
  m_PrevSelectTool = nullptr;
  // Last made, first freed.
  while (!m_Tools.empty()) m_Tools.pop_back();
}

void CXToolMG::AddEventListener(CXToolMGEventListener* listener) { m_Listeners.Add(listener); }

void CXToolMG::DeleteEventListener(CXToolMGEventListener* listener) {
  m_Listeners.Remove(listener);
}

void CXToolMG::SetSelectTool(ICXTool* tool) {
  ICXTool* current = GetSelectTool();
  if (tool == current) return;
  m_Listeners.Notify([&](CXToolMGEventListener* l) { l->OnChangingSelectTool(current); });
  // A listener may have changed the selection meanwhile.
  current = GetSelectTool();
  if (tool == current) return;
  if (current != nullptr) {
    // The outgoing tool is still the selected one while its OnNeutral runs.
    current->OnNeutral();
    // Kept when nothing was selected: after A, then null, then B, the previous tool is still A.
    m_PrevSelectTool = current;
  }
  // Stored before OnSelect, so code called from there already sees the new selection.
  m_SelectTool.store(tool, std::memory_order_release);
  if (tool != nullptr) {
    tool->SetCanvex(m_Canvex);
    tool->OnSelect();
  }
  if (m_ToolEditWnd != nullptr) {
    m_ToolEditWnd->ClearAllCtrl();
    if (tool != nullptr) tool->OnSetToolEditWnd(m_ToolEditWnd);
  }
  // A copy, since a listener that selects yet another tool changes m_PrevSelectTool while this
  // notification is still going round.
  ICXTool* previous = m_PrevSelectTool;
  m_Listeners.Notify([&](CXToolMGEventListener* l) { l->OnChangeSelectTool(tool, previous); });
}

// Acts as a toggle: with B selected and A previous, one call selects A and makes B the previous
// tool, and the next call goes back to B.
void CXToolMG::ReturnPrevSelectTool() {
  if (m_PrevSelectTool != nullptr) SetSelectTool(m_PrevSelectTool);
}

void CXToolMG::SetToolEditWndHandle(IToolEditWndHandle* pane) {
  m_ToolEditWnd = pane;
  if (pane == nullptr) return;
  pane->ClearAllCtrl();
  // SetSelectTool fills the pane only on a change of tool, so a pane attached later gets the
  // current tool's controls here.
  if (ICXTool* tool = GetSelectTool()) tool->OnSetToolEditWnd(pane);
}

ICXTool* CXToolMG::GetCXToolFromName(const char* module_name) const {
  for (const CXToolGroup* g : m_ToolGroups) {
    if (ICXTool* tool = g->GetCXToolFromName(module_name)) return tool;
  }
  return nullptr;
}

// Takes ownership: End deletes each entry, so a group must come from new and be added once.
void CXToolMG::AddToolGroup(CXToolGroup* group) {
  if (group != nullptr) m_ToolGroups.push_back(group);
}

CXToolGroup* CXToolMG::GetToolGroupAtIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_ToolGroups.size()) return nullptr;
  return m_ToolGroups[static_cast<std::size_t>(index)];
}

int CXToolMG::GetSizeOfToolNode(int group_index) const {
  const CXToolGroup* g = GetToolGroupAtIndex(group_index);
  return g ? g->GetToolSize() : 0;
}

bool CXToolMG::GetToolName(int group_index, int tool_index, char dst[256]) const {
  const CXToolGroup* g = GetToolGroupAtIndex(group_index);
  return g && g->GetToolName(tool_index, dst);
}

// Groups are searched in list order and the first match wins.
bool CXToolMG::GetToolName(const char* display_name, char dst[256]) const {
  for (const CXToolGroup* g : m_ToolGroups) {
    if (g->GetToolName(display_name, dst)) return true;
  }
  return false;
}

bool CXToolMG::GetDisplayName(int group_index, int tool_index, char dst[256]) const {
  const CXToolGroup* g = GetToolGroupAtIndex(group_index);
  return g && g->GetDisplayName(tool_index, dst);
}

bool CXToolMG::GetDisplayName(const char* module_name, char dst[256]) const {
  for (const CXToolGroup* g : m_ToolGroups) {
    if (g->GetDisplayName(module_name, dst)) return true;
  }
  return false;
}

void CXToolMG::ResourceLock(unsigned bits) { m_Lock.Lock(bits); }

void CXToolMG::ResourceUnlock(unsigned bits) { m_Lock.Unlock(bits); }

bool CXToolMG::IsResourceLock(unsigned bits) const { return m_Lock.IsLocked(bits); }
