// The update cycle over a group's subtree: children first, then the group
// recomposes the changed area from its visible children, block by block (a
// group that composes when read only reports the area).
#include "canvex/ImgLayerGroup.h"
#include "document/EditNodeBackup.h"
#include "document/RectOps.h"

using namespace document_detail;

bool ImgLayerGroup::UpdateBlocks(const RECT* clip, UpdateRegion* changed) {
  UpdateRegion area;
  bool due = false;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    UpdateRegion r;
    if (c->UpdateBlocks(clip, &r)) {
      area.Add(r);
      due = true;
    }
  }
  bool whole = false;
  if (CollectUpdateArea("ImgLayerGroup::Update() unknown update_flag", &area, &whole)) due = true;
  if (!due) return false;
  if (whole) area.Add(m_LayerRect);
  area.Clip(m_LayerRect);
  if (clip) area.Clip(*clip);

  if (m_LayerImage && !m_ComposeOnRead) {
    for (const RECT& a : area.Rects()) {
      const int x = a.left - m_LayerRect.left, y = a.top - m_LayerRect.top;
      const int w = RectW(a), h = RectH(a);
      ClearRect(m_LayerImage, x, y, w, h);
      ComposeChildren(m_LayerImage, x, y, a.left, a.top, w, h);
    }
  }
  if (changed) *changed = std::move(area);
  NoteUpdate();
  return true;
}

void ImgLayerGroup::LockUpdateData() {
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) c->LockUpdateData();
  IImgLayer::LockUpdateData();
}

void ImgLayerGroup::ClearUpdateData() {
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) c->ClearUpdateData();
  IImgLayer::ClearUpdateData();
}

void ImgLayerGroup::UnlockUpdateData() {
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) c->UnlockUpdateData();
}
