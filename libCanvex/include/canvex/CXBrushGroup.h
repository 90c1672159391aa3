#pragma once
// A named, ordered list of brushes with one selected brush.
//
// Threading: used on the GUI thread. The group's lock is held only while the
// brush vector or the selection changes, never while a listener is called, so
// listeners may call back into the group.
// Ownership: the group holds its brushes and its selection by shared pointer;
// listeners are not owned. Groups are made by CreateCXBrushGroup and held by
// shared pointer (the brush manager, the GUI, selections).

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/CXListenerList.h"
#include "canvex/CXBrush.h"

class CXBrushGroupEventListener {
 public:
  virtual ~CXBrushGroupEventListener() = default;
  virtual void OnChangeSelectBrush(std::shared_ptr<CXBrush> /*new_brush*/, std::shared_ptr<CXBrush> /*old_brush*/) {}
  virtual void OnAddBrush(std::shared_ptr<CXBrush> /*brush*/) {}
  virtual void OnDeleteBrush(std::shared_ptr<CXBrush> /*brush*/) {}

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXBrushGroup {
 public:
  CXBrushGroup() = default;
  ~CXBrushGroup() = default;
  CXBrushGroup(const CXBrushGroup&) = delete;
  CXBrushGroup& operator=(const CXBrushGroup&) = delete;

  const char* GetName() const { return m_Name.c_str(); }
  // Copies the name into a buffer of CXBrush::kNameSize bytes.
  void GetName(char* buf) const;
  // Keeps at most 255 bytes, cut at a character boundary.
  void SetName(const char* name);

  int GetBrushSize() const { return static_cast<int>(m_BrushVec.size()); }
  // Empty for an index outside the group.
  std::shared_ptr<CXBrush> GetBrushAtIndex(int index) const;
  // Index of the first entry holding this very brush, -1 if none.
  int GetBrushIndex(const std::shared_ptr<CXBrush>& brush) const;
  std::shared_ptr<CXBrush> GetSelectBrush() const { return m_SelectBrush; }
  int GetSelectBrushIndex() const;

  // Selects the brush (may be empty); the previously selected brush's image
  // cache is emptied. Listeners hear (new, previous) even when unchanged.
  void SetSelectBrush(std::shared_ptr<CXBrush> brush);
  void AddBrush(std::shared_ptr<CXBrush> brush);
  void DeleteBrush(std::shared_ptr<CXBrush> brush);

  void AddEventListener(CXBrushGroupEventListener* listener);
  void DeleteEventListener(CXBrushGroupEventListener* listener);

  // The group element of the brush list: the group at `indent`, its brushes
  // one level deeper.
  void WriteBrushGroupToXml(FILE* fp, int indent) const;

 private:
  CXListenerList<CXBrushGroupEventListener> m_Listeners;
  std::string m_Name;
  std::vector<std::shared_ptr<CXBrush>> m_BrushVec;
  std::shared_ptr<CXBrush> m_SelectBrush;
  std::recursive_mutex m_Lock;  // guards m_BrushVec and m_SelectBrush while they change
};

std::shared_ptr<CXBrushGroup> CreateCXBrushGroup();
