/*
 * Keeps an ordered list of shared brushes and the selected one, and reports additions, removals
 * and selection changes to listeners. List and selection change under a recursive lock. Adding and
 * selecting notify after the change, once their own lock is released, whereas deleting notifies
 * first, while the brush is still in the list.
 */
#include "canvex/CXBrushGroup.h"

#include <cstring>

#include "brush/BrushText.h"
#include "platform/TextEncoding.h"

std::shared_ptr<CXBrushGroup> CreateCXBrushGroup() { return std::make_shared<CXBrushGroup>(); }

void CXBrushGroup::GetName(char* buf) const {
  if (buf) std::memcpy(buf, m_Name.c_str(), m_Name.size() + 1);
}

void CXBrushGroup::SetName(const char* name) { m_Name = platform::CutUtf8(name ? name : "", CXBrush::kNameSize - 1); }

std::shared_ptr<CXBrush> CXBrushGroup::GetBrushAtIndex(int index) const {
  if (index < 0 || index >= GetBrushSize()) return nullptr;
  return m_BrushVec[static_cast<size_t>(index)];
}

int CXBrushGroup::GetBrushIndex(const std::shared_ptr<CXBrush>& brush) const {
  for (size_t i = 0; i < m_BrushVec.size(); ++i)
    if (m_BrushVec[i] == brush) return static_cast<int>(i);
  return -1;
}

// -1 means either that nothing is selected or that the selected brush is not in this group.
int CXBrushGroup::GetSelectBrushIndex() const { return m_SelectBrush ? GetBrushIndex(m_SelectBrush) : -1; }

// Null clears the selection, and membership in the group is not checked. Selecting the same brush
// again still empties its image cache and notifies.
void CXBrushGroup::SetSelectBrush(std::shared_ptr<CXBrush> brush) {
  std::shared_ptr<CXBrush> old;
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    old = m_SelectBrush;
    if (old) old->ClearBrushImgBufMap();
    m_SelectBrush = brush;
  }
  m_Listeners.Notify([&](CXBrushGroupEventListener* l) { l->OnChangeSelectBrush(brush, old); });
}

void CXBrushGroup::AddBrush(std::shared_ptr<CXBrush> brush) {
  if (!brush) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_BrushVec.push_back(brush);
  }
  m_Listeners.Notify([&](CXBrushGroupEventListener* l) { l->OnAddBrush(brush); });
}

void CXBrushGroup::DeleteBrush(std::shared_ptr<CXBrush> brush) {
  if (!brush) return;
  // Listeners run before the removal so that they can still look up the brush's index.
  m_Listeners.Notify([&](CXBrushGroupEventListener* l) { l->OnDeleteBrush(brush); });
  // Otherwise the selection would keep the removed brush alive. Listeners therefore see
  // OnDeleteBrush before OnChangeSelectBrush.
  if (m_SelectBrush == brush) SetSelectBrush(nullptr);
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  for (auto it = m_BrushVec.begin(); it != m_BrushVec.end(); ++it) {
    if (*it == brush) {
      m_BrushVec.erase(it);
      // Only the first match goes; AddBrush accepts duplicates, so a brush added twice stays in
      // once.
      break;
    }
  }
}

void CXBrushGroup::AddEventListener(CXBrushGroupEventListener* listener) {
  m_Listeners.Add(listener);
}

void CXBrushGroup::DeleteEventListener(CXBrushGroupEventListener* listener) {
  m_Listeners.Remove(listener);
}

void CXBrushGroup::WriteBrushGroupToXml(FILE* fp, int indent) const {
  cxbrush::WriteIndent(fp, indent);
  std::fprintf(fp, "<brush_group name=\"%s\">\r\n", cxbrush::XmlEscape(m_Name).c_str());
  for (const auto& b : m_BrushVec) b->WriteBrushToXml(fp, indent + 1);
  cxbrush::WriteIndent(fp, indent);
  std::fputs("</brush_group>\r\n", fp);
}
