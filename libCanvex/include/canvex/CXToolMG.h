#pragma once
// The tool manager: loads the tool plug-ins named in the tool list (root
// "cxtool") once at start-up, keeps them in named groups in list order,
// holds the selected tool and the one selected before it, hands the selected
// tool the facade and the tool options pane, and tells its listeners when
// the selection changes.
//
// Threading: everything runs on the GUI thread, except that the canvas
// views' drawing threads read the selected tool through GetSelectTool; the
// selected-tool pointer is therefore stored and read atomically.
//
// Ownership: the manager owns its groups and the tools made from the tool
// list (each with one load of its library). End (or the destructor) deletes
// the groups, then frees each tool through its library's ReleaseCXTool and
// unloads the library; a library without that export keeps its tool (an
// ERROR record says so) but is unloaded as well. Groups only point at the
// tools. The facade, options pane and listeners are not owned.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/CXBitLock.h"
#include "canvex/CXListenerList.h"
#include "canvex/CXToolGroup.h"

class Canvex;
class ICXTool;
class IToolEditWndHandle;

class CXToolMGEventListener {
 public:
  virtual ~CXToolMGEventListener() = default;
  virtual void OnChangeSelectTool(ICXTool* selected, ICXTool* previous) {
    (void)selected;
    (void)previous;
  }
  // Before the selection changes, while the outgoing tool is still selected
  // and not yet neutralised: a stroke still held for it ends here, so the
  // incoming tool is never handed a drag it was not pressed for.
  virtual void OnChangingSelectTool(ICXTool* outgoing) { (void)outgoing; }

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXToolMG {
 public:
  CXToolMG() = default;
  // Ends the manager (see End) if End has not.
  ~CXToolMG();
  CXToolMG(const CXToolMG&) = delete;
  CXToolMG& operator=(const CXToolMG&) = delete;

  void SetStartDir(const char* dir);
  // The folder relative library paths of the list are taken from (the
  // program's folder); the start directory when not set.
  void SetProgramDir(const char* dir) { m_ProgramDir = dir ? dir : ""; }
  // The list that ships with the program: it takes the place of a list that
  // does not parse (kept as "<list>.bak"). Empty: none.
  void SetShippedFile(const std::string& path) { m_ShippedFile = path; }
  void SetCanvex(Canvex* canvex) { m_Canvex = canvex; }
  // Loads the tool list at path (joined to the start directory); a missing
  // list is first written with the built-in default, as is a list that does
  // not parse when nothing ships to replace it. Selects nothing.
  void Init(const char* path);
  // Deletes every group and frees the tools made from the list (see
  // Ownership); no tool is selected or previous afterwards. The facade
  // deselects the tool (telling it so) before it ends the manager.
  void End();

  void AddEventListener(CXToolMGEventListener* listener);
  void DeleteEventListener(CXToolMGEventListener* listener);

  // Selects the tool (null selects none): the listeners hear of the coming
  // change first, then the old tool is neutralised and becomes the previous
  // tool, the new one gets the facade, OnSelect and
  // the options pane, and the listeners hear of the change.
  void SetSelectTool(ICXTool* tool);
  ICXTool* GetSelectTool() const { return m_SelectTool.load(std::memory_order_acquire); }
  ICXTool* GetPrevSelectTool() const { return m_PrevSelectTool; }
  // Selects the previous tool, when there is one.
  void ReturnPrevSelectTool();

  // Attaches the tool options pane (null detaches it): the pane is cleared
  // and the selected tool, if any, adds its controls.
  void SetToolEditWndHandle(IToolEditWndHandle* pane);

  // The first tool, in group and then tool order, whose module name equals
  // the argument exactly; null when none.
  ICXTool* GetCXToolFromName(const char* module_name) const;

  void AddToolGroup(CXToolGroup* group);  // the manager takes ownership
  // The manager takes ownership of a tool its library made (the library
  // handle set on the tool holds one load of it); see Ownership.
  void AdoptTool(ICXTool* tool);
  int GetSizeOfToolGroup() const { return static_cast<int>(m_ToolGroups.size()); }
  // Null when the index is out of range.
  CXToolGroup* GetToolGroupAtIndex(int index) const;
  // Number of tools of the group; 0 when the index is out of range.
  int GetSizeOfToolNode(int group_index) const;

  // Copy a name into a 256-byte buffer; false when an index is out of range
  // or no tool has the other name.
  bool GetToolName(int group_index, int tool_index, char dst[256]) const;
  bool GetToolName(const char* display_name, char dst[256]) const;
  bool GetDisplayName(int group_index, int tool_index, char dst[256]) const;
  bool GetDisplayName(const char* module_name, char dst[256]) const;

  // Locks selected by bit; nothing in the system holds them.
  void ResourceLock(unsigned bits);
  void ResourceUnlock(unsigned bits);
  bool IsResourceLock(unsigned bits) const;

  // Writes the built-in default list to path; false (with an alert) when it
  // cannot be written.
  static bool MakeDefaultToolXmlFile(const std::string& path);

 private:
  // Frees a tool through its library and unloads the library.
  struct ToolRelease {
    void operator()(ICXTool* tool) const;
  };

  CXListenerList<CXToolMGEventListener> m_Listeners;
  std::string m_StartDir;
  std::string m_ProgramDir;
  std::string m_ShippedFile;
  std::string m_XmlPath;
  Canvex* m_Canvex = nullptr;                     // not owned
  std::atomic<ICXTool*> m_SelectTool{nullptr};     // not owned; read by drawing threads
  ICXTool* m_PrevSelectTool = nullptr;            // not owned
  IToolEditWndHandle* m_ToolEditWnd = nullptr;    // not owned
  std::vector<CXToolGroup*> m_ToolGroups;         // owned, deleted by End
  std::vector<std::unique_ptr<ICXTool, ToolRelease>> m_Tools;  // made from the list

  CXBitLock m_Lock;
};
