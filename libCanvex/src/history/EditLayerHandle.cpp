// Kind 11: a pixel edit of a plain layer, wrapping one EditNode.
#include "canvex/EditLayerHandle.h"

#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "history/HandleUtil.h"

using namespace history_detail;

// Edits the pixels of one plain layer through a single EditNode that the handle owns and deletes
// here. Init or Do picks the layer, CreateEditNode makes the node, PushEditNode queues each
// painted rectangle and EndEdit closes the edit. Undo and Redo then queue that same node again to
// be taken back or applied, so it must live as long as the handle.
EditLayerHandle::~EditLayerHandle() { delete m_pEditNode; }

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
  // An index of -1 means no target yet, so the selected layer is looked up; a later Do keeps the
  // index even if the selection has moved.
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
  // Replaces the layer Init picked, so CreateEditNode and PushEditNode work on the one checked
  // here.
  m_pEditLayer = std::static_pointer_cast<ImgLayer>(layer);
  return true;
}

void EditLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer || !m_pEditNode) return;
  RequeueEditNode(wfile.lock(), *layer, m_pEditNode, false);
}

void EditLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer || !m_pEditNode) return;
  RequeueEditNode(wfile.lock(), *layer, m_pEditNode, true);
}

void EditLayerHandle::SetHandleName(const char* name) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer) {
    CopyName(m_HandleName, sizeof m_HandleName, name);
    return;
  }
  char layer_name[256];
  GetLayerName(*layer, layer_name);
  // A null name counts as empty; "Pen" on a layer "Sky" gives "Pen (Sky)".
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
  // A node from an earlier call is destroyed here, so pointers to it must no longer be used.
  return ReplaceEditNode(*layer, &m_pEditNode, rect);
}

void EditLayerHandle::PushEditNode(const RECT* rect) {
  std::shared_ptr<ImgLayer> layer = m_pEditLayer.lock();
  if (!layer || !m_pEditNode || !rect) return;
  QueueEditNode(m_pFile.lock(), *layer, m_pEditNode, *rect);
}

void EditLayerHandle::EndEdit() {
  if (std::shared_ptr<ImgFile> file = m_pFile.lock()) file->RunUpdateCycle();
  // Set after the update cycle has run, and also when the document is already gone.
  if (m_pEditNode) m_pEditNode->m_IsFixed = true;
}
