// Kind 11: a pixel edit of a plain layer, wrapping one EditNode.
#include "canvex/EditLayerHandle.h"

#include <algorithm>

#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "history/HandleUtil.h"

using namespace history_detail;

EditLayerHandle::~EditLayerHandle() {
  delete m_pRedoNode;
  delete m_pEditNode;
}

bool EditLayerHandle::Init(std::weak_ptr<ImgFile> wfile) {
  m_pFile = wfile;
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  std::shared_ptr<IImgLayer> selected = file->GetSelectLayer().lock();
  if (!selected) return false;
  if (selected->GetLayerType() != LAYER_TYPE_NORMAL) {
    OutputError::Alert("編集可能なレイヤーではありません");
    return false;
  }
  m_pEditLayer = std::static_pointer_cast<ImgLayer>(selected);
  return true;
}

bool EditLayerHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  if (m_EditLayerIndex == -1) m_EditLayerIndex = file->GetLayerIndex(file->GetSelectLayer());
  std::shared_ptr<IImgLayer> layer = file->GetLayerAtIndex(m_EditLayerIndex);
  if (!layer) {
    OutputError::PushLog(LOG_LEVEL_2, "invalid layer pointer in EditLayerHandle");
    return false;
  }
  if (layer->GetLayerType() != LAYER_TYPE_NORMAL) {
    OutputError::PushLog(LOG_LEVEL_2, "wrong layer type in EditLayerHandle");
    return false;
  }
  if (!layer->IsVisible()) {
    OutputError::Alert("レイヤーが表示されていません");
    return false;
  }
  m_pEditLayer = std::static_pointer_cast<ImgLayer>(layer);
  return true;
}

std::shared_ptr<ImgLayer> EditLayerHandle::LayerAtIndex(const std::shared_ptr<ImgFile>& file) const {
  std::shared_ptr<IImgLayer> layer = file->GetLayerAtIndex(m_EditLayerIndex);
  if (!layer || layer->GetLayerType() != LAYER_TYPE_NORMAL) return nullptr;
  return std::static_pointer_cast<ImgLayer>(layer);
}

void EditLayerHandle::KeepEditedPixels(const std::shared_ptr<ImgFile>& file,
                                       const std::shared_ptr<ImgLayer>& layer) {
  if (m_pRedoNode || !layer->GetLayerImage()) return;
  auto* keep = new EditNode();
  keep->m_NodeRect = m_pEditNode->m_NodeRect;
  keep->m_BltRect = m_pEditNode->m_BltRect;
  keep->m_SynthFourCC = m_pEditNode->m_SynthFourCC;
  keep->m_IsFixed = true;
  keep->m_BackupMarkImg = m_pEditNode->m_BackupMarkImg;
  keep->m_BackupImg.InitToEqualSize(&m_pEditNode->m_BackupImg, 8, 4);
  RECT layer_rect;
  layer->GetLayerRect(&layer_rect);
  const RECT& b = keep->m_BltRect;
  const RECT r{std::max(b.left, layer_rect.left), std::max(b.top, layer_rect.top), std::min(b.right, layer_rect.right),
               std::min(b.bottom, layer_rect.bottom)};
  if (r.right > r.left && r.bottom > r.top) {
    const int nx = r.left - keep->m_NodeRect.left, ny = r.top - keep->m_NodeRect.top;
    // The cycle writes layer pixels under the layer-tree lock.
    file->ResourceLock(IMGFILE_LOCK_LAYER);
    keep->m_BackupImg.ImgBlt(nx, ny, r.right - r.left, r.bottom - r.top, layer->GetLayerImage(),
                             r.left - layer_rect.left, r.top - layer_rect.top, IPLEXT_RASTER_CODE_MASK_COPY,
                             &keep->m_BackupMarkImg, nx, ny);
    file->ResourceUnlock(IMGFILE_LOCK_LAYER);
  }
  m_pRedoNode = keep;
}

void EditLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file || !m_pEditNode) return;
  std::shared_ptr<ImgLayer> layer = LayerAtIndex(file);
  if (!layer) return;
  m_pEditLayer = layer;
  if (!m_pRedoNode) {
    QueueEditNode(file, *layer, m_pEditNode, m_pEditNode->m_BltRect, false);
    return;
  }
  QueueEditNode(file, *layer, m_pRedoNode, m_pRedoNode->m_BltRect, true);
}

void EditLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file || !m_pEditNode) return;
  std::shared_ptr<ImgLayer> layer = LayerAtIndex(file);
  if (!layer) return;
  m_pEditLayer = layer;
  KeepEditedPixels(file, layer);
  QueueEditNode(file, *layer, m_pEditNode, m_pEditNode->m_BltRect, true);
}

void EditLayerHandle::SetHandleName(const char* name) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer) {
    CopyName(m_HandleName, sizeof m_HandleName, name);
    return;
  }
  char layer_name[256];
  GetLayerName(*layer, layer_name);
  FormatName(m_HandleName, sizeof m_HandleName, "%s (%s)", name ? name : "", layer_name);
}

EditNode* EditLayerHandle::CreateEditNode() {
  std::shared_ptr<ImgFile> file = m_pFile.lock();
  if (!file) return nullptr;
  const cv::Size canvas = file->GetImgSize();
  const RECT whole{0, 0, canvas.width, canvas.height};
  return CreateEditNode(&whole);
}

EditNode* EditLayerHandle::CreateEditNode(const RECT* rect) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer) return nullptr;
  delete m_pRedoNode;
  m_pRedoNode = nullptr;
  return ReplaceEditNode(*layer, &m_pEditNode, rect);
}

void EditLayerHandle::PushEditNode(const RECT* rect) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer || !m_pEditNode || !rect) return;
  QueueEditNode(m_pFile.lock(), *layer, m_pEditNode, *rect, false);
}

void EditLayerHandle::EndEdit() {
  if (std::shared_ptr<ImgFile> file = m_pFile.lock()) RunUpdateCycle(*file);
  if (m_pEditNode) m_pEditNode->m_IsFixed = true;
}
