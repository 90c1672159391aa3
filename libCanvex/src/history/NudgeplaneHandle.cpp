// Kind 14: a shift of a plain layer through queued MoveNodes.
#include "canvex/NudgeplaneHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

bool NudgeplaneHandle::Init(std::weak_ptr<ImgFile> file) {
  m_pFile = file;
  return true;
}

bool NudgeplaneHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  std::shared_ptr<IImgLayer> selected = file->GetSelectLayer().lock();
  // Only a plain layer can be shifted; without one the entry changes nothing.
  if (!selected || selected->GetLayerType() != LAYER_TYPE_NORMAL) return false;
  m_pShiftLayer = selected;
  PushWholeUpdate();
  return true;
}

std::shared_ptr<ImgLayer> NudgeplaneHandle::ShiftLayer() const {
  std::shared_ptr<IImgLayer> layer = m_pShiftLayer.lock();
  if (!layer || layer->GetLayerType() != LAYER_TYPE_NORMAL) return nullptr;
  return std::static_pointer_cast<ImgLayer>(layer);
}

void NudgeplaneHandle::Redo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgLayer> layer = ShiftLayer();
  if (!layer) return;
  layer->Nudgeplane(m_MoveX, m_MoveY);
  if (m_IsGrown) layer->ExtendLayer();  // applies the shift first
  PushWholeUpdate();
}

void NudgeplaneHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgLayer> layer = ShiftLayer();
  if (!layer) return;
  // The growth holds nothing now (every later step is undone): cut it back,
  // then shift the layer back where it was.
  if (m_IsGrown) layer->ShrinkLayer(m_ShiftedRect);
  layer->Nudgeplane(-m_MoveX, -m_MoveY);
  PushWholeUpdate();
}

void NudgeplaneHandle::EndMove() {
  std::shared_ptr<ImgLayer> layer = ShiftLayer();
  if (!layer) return;
  // The rectangle the queued shifts leave is what undo cuts the growth back to.
  layer->ApplyQueued();
  layer->GetLayerRect(&m_ShiftedRect);
  layer->ExtendLayer();
  m_IsGrown = true;
}

void NudgeplaneHandle::SetMove(int dx, int dy) {
  std::shared_ptr<ImgLayer> layer = ShiftLayer();
  if (!layer) return;
  layer->Nudgeplane(-m_MoveX, -m_MoveY);
  layer->Nudgeplane(dx, dy);
  m_MoveX = dx;
  m_MoveY = dy;
}

void NudgeplaneHandle::PushWholeUpdate() {
  PushWholeLayerRecord(m_pShiftLayer.lock());
  PushWholeFileRecord(m_pFile.lock());
}
