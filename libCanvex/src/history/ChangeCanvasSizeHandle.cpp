// Kind 6: the canvas size. Layers, groups and the selection grow to cover the
// new canvas and are never cut.
#include "canvex/ChangeCanvasSizeHandle.h"

#include <algorithm>
#include <cstdio>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "canvex/OutputError.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

// Children bottom up, a group's children before the group itself; each
// item's rectangle before it grows is noted.
void ExtendChildren(const std::shared_ptr<IImgLayer>& group, std::vector<std::pair<std::weak_ptr<IImgLayer>, RECT>>* old) {
  for (auto c = group->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (c->GetLayerType() == LAYER_TYPE_GROUP) ExtendChildren(c, old);
    RECT r;
    c->GetLayerRect(&r);
    old->emplace_back(c, r);
    c->ExtendLayer();
  }
}

// The selection image takes the rectangle `rect`: grown with the canvas, so
// that it can still be edited everywhere and keeps what lies outside a
// smaller canvas, or cut back by an undo.
void SetMaskRect(const std::shared_ptr<ImgFile>& file, const RECT& rect) {
  std::shared_ptr<ImgMask> mask = file->GetSelectMask();
  if (!mask) return;
  const ImgFileResourceLock lock(*file, IMGFILE_LOCK_MASK);
  RECT r;
  mask->GetMaskRect(&r);
  if (mask->GetMaskImage() && (r.left != rect.left || r.top != rect.top || r.right != rect.right ||
                               r.bottom != rect.bottom)) {
    IplImageExt img;
    img.Init(rect.right - rect.left, rect.bottom - rect.top, 8, 1);
    img.ImgBlt(0, 0, img.GetWidth(), img.GetHeight(), mask->GetMaskImage(), rect.left - r.left, rect.top - r.top,
               IPLEXT_RASTER_CODE_COPY);
    mask->SetMaskImage(img, &rect);
  }
}

void PushCanvasRecords(const std::shared_ptr<ImgFile>& file) {
  PushWholeFileRecord(file);
  PushWholeGroupRecords(file->GetRootLayerGroup());
  PushWholeMaskRecord(file);
}

}  // namespace

bool ChangeCanvasSizeHandle::Do(std::weak_ptr<ImgFile> wfile) {
  m_File = wfile;
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  if (m_NewCanvasSize.width < 1 || m_NewCanvasSize.height < 1) {
    char msg[256];
    std::snprintf(msg, sizeof msg, "Easelspan::Do() to change size is invalid, width:%d height:%d",
                  m_NewCanvasSize.width, m_NewCanvasSize.height);
    OutputError::PushLog(LOG_LEVEL_2, msg);
    return false;
  }
  m_OldCanvasSize = file->GetImgSize();
  Grow(file, m_NewCanvasSize);
  return true;
}

void ChangeCanvasSizeHandle::Grow(const std::shared_ptr<ImgFile>& file, cv::Size size) {
  file->InitCanvasSize(size);
  m_OldRects.clear();
  if (std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup()) {
    ExtendChildren(root, &m_OldRects);
    RECT r;
    root->GetLayerRect(&r);
    m_OldRects.emplace_back(root, r);
    root->ExtendLayer();
  }
  if (std::shared_ptr<ImgMask> mask = file->GetSelectMask()) {
    mask->GetMaskRect(&m_OldMaskRect);
    RECT grown = m_OldMaskRect;
    grown.right = std::max(grown.right, size.width);
    grown.bottom = std::max(grown.bottom, size.height);
    SetMaskRect(file, grown);
  }
  PushCanvasRecords(file);
}

void ChangeCanvasSizeHandle::Redo(std::weak_ptr<ImgFile> /*file*/) {
  if (std::shared_ptr<ImgFile> file = m_File.lock()) Grow(file, m_NewCanvasSize);
}

void ChangeCanvasSizeHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgFile> file = m_File.lock();
  if (!file) return;
  file->InitCanvasSize(m_OldCanvasSize);
  for (auto it = m_OldRects.rbegin(); it != m_OldRects.rend(); ++it) {
    if (std::shared_ptr<IImgLayer> item = it->first.lock()) item->ShrinkLayer(it->second);
  }
  SetMaskRect(file, m_OldMaskRect);
  PushCanvasRecords(file);
}
