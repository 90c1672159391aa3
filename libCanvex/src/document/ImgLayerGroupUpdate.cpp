// The update cycle over a group's subtree: children first, then the group
// recomposes the changed area from its visible children.
#include "canvex/ImgLayerGroup.h"
#include "document/EditNodeBackup.h"
#include "document/RectOps.h"

using namespace document_detail;

bool ImgLayerGroup::Update(const RECT* clip, RECT* changed) {
  bool child_changed = false;
  RECT children{0, 0, 0, 0};
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    RECT r{0, 0, 0, 0};
    if (c->Update(clip, &r)) {
      children = child_changed ? RectOr(children, r) : r;
      child_changed = true;
    }
  }
  RECT own{0, 0, 0, 0};
  bool whole = false;
  bool has_own = CollectUpdateArea("ImgLayerGroup::Update() unknown update_flag", &own, &whole);
  if (whole) {
    own = m_LayerRect;
    has_own = true;
  }
  if (!has_own && !child_changed) return false;
  RECT area = has_own && child_changed ? RectOr(own, children) : (has_own ? own : children);
  area = RectAnd(area, m_LayerRect);
  if (clip) area = RectAnd(area, *clip);

  if (!RectEmpty(area) && m_LayerImage) {
    const int x = area.left - m_LayerRect.left, y = area.top - m_LayerRect.top;
    const int w = RectW(area), h = RectH(area);
    ClearRect(m_LayerImage, x, y, w, h);
    for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
      if (c->IsVisible()) c->BltRectSynthPixel(m_LayerImage, x, y, area.left, area.top, w, h);
    }
  }
  if (changed) *changed = area;
  NotifyUpdateLayer();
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
