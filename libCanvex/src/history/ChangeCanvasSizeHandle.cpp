// Kind 6: the canvas size. Layers, groups and the selection grow to cover the
// new canvas and are never cut.
#include "canvex/ChangeCanvasSizeHandle.h"

#include <cstdio>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "canvex/OutputError.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

// Children bottom up, a group's children before the group itself.
void ExtendChildren(const std::shared_ptr<IImgLayer>& group) {
  for (auto c = group->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (c->GetLayerType() == LAYER_TYPE_GROUP) ExtendChildren(c);
    c->ExtendLayer();
  }
}

// The selection image grows with the canvas, so that it can still be edited
// everywhere and keeps what lies outside a smaller canvas.
void ExtendMask(const std::shared_ptr<ImgFile>& file) {
  std::shared_ptr<ImgMask> mask = file->GetSelectMask();
  if (!mask || !mask->GetMaskImage()) return;
  const cv::Size canvas = file->GetImgSize();
  RECT r;
  mask->GetMaskRect(&r);
  const int grow_x = canvas.width - r.right;
  const int grow_y = canvas.height - r.bottom;
  if (grow_x <= 0 && grow_y <= 0) return;
  IplImageExt grown(*mask->GetMaskImage());
  unsigned sides = 0;
  if (grow_x > 0) sides |= IplImageExt::EXTEND_RIGHT;
  if (grow_y > 0) sides |= IplImageExt::EXTEND_BOTTOM;
  if (!grown.ExtendImage(grow_x > 0 ? grow_x : 0, grow_y > 0 ? grow_y : 0, sides)) return;
  if (grow_x > 0) r.right = canvas.width;
  if (grow_y > 0) r.bottom = canvas.height;
  file->ResourceLock(IMGFILE_LOCK_MASK);
  mask->SetMaskImage(grown, &r);
  file->ResourceUnlock(IMGFILE_LOCK_MASK);
}

void PushCanvasRecords(const std::shared_ptr<ImgFile>& file) {
  PushWholeFileRecord(file);
  PushWholeLayerRecord(file->GetRootLayerGroup());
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
  file->InitCanvasSize(m_NewCanvasSize);
  if (std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup()) {
    ExtendChildren(root);
    root->ExtendLayer();
  }
  ExtendMask(file);
  PushCanvasRecords(file);
  return true;
}

void ChangeCanvasSizeHandle::SetCanvas(const std::shared_ptr<ImgFile>& file, cv::Size size) {
  file->InitCanvasSize(size);
  PushCanvasRecords(file);
}

void ChangeCanvasSizeHandle::Redo(std::weak_ptr<ImgFile> /*file*/) {
  if (std::shared_ptr<ImgFile> file = m_File.lock()) SetCanvas(file, m_NewCanvasSize);
}

void ChangeCanvasSizeHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  if (std::shared_ptr<ImgFile> file = m_File.lock()) SetCanvas(file, m_OldCanvasSize);
}
