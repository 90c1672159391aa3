// The update-cycle steps of a plain layer: applying and taking back its
// queued edit nodes and moves.
#include <memory>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgMask.h"
#include "canvex/LayerSynthesizerMG.h"
#include "document/EditNodeBackup.h"
#include "document/EditQueueSet.h"
#include "document/RectOps.h"

using namespace document_detail;

void ImgLayer::LockUpdateData() {
  // Both lists change places at once, so a node and the record pushed with it
  // are not split by a swap in between.
  std::lock_guard<std::recursive_mutex> q(m_EditQueues->cs);
  std::lock_guard<std::recursive_mutex> d(m_UpdateDataCS);
  m_EditQueues->Swap();
  m_ProcessingUpdateData.swap(m_IncomingUpdateData);
}

void ImgLayer::ClearUpdateData() {
  m_EditQueues->Finish();
  DeleteProcessingUpdateData();
}

bool ImgLayer::Update(const RECT* clip, RECT* changed) {
  {
    std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
    if (m_ProcessingUpdateData.empty()) return false;
  }
  RECT area{0, 0, 0, 0};
  bool whole = false;
  if (!CollectUpdateArea("ImgLayer::Update() unknown update_flag", &area, &whole)) return false;
  if (whole) area = m_LayerRect;
  if (clip) area = RectAnd(area, *clip);

  const RECT before = m_LayerRect;
  UpdateEditNode(&area);
  if (m_LayerRect.left != before.left || m_LayerRect.top != before.top) {
    // The layer moved: what it covers now must be recomposed as well.
    area = RectOr(area, m_LayerRect);
    if (clip) area = RectAnd(area, *clip);
  }
  if (changed) *changed = area;
  NotifyUpdateLayer();
  return true;
}

void ImgLayer::UpdateEditNode(const RECT* area) {
  std::lock_guard<std::recursive_mutex> g(m_EditQueues->cs);
  for (EditQueueNode& e : m_EditQueues->Processing()) {
    if (!e.m_pNode) continue;
    if (e.m_pNode->m_NodeType == EDIT_NODE_TYPE_EDIT) {
      auto* node = static_cast<EditNode*>(e.m_pNode);
      if (e.m_Kind == EDIT_QUEUE_ADD) {
        AddEditNode(node, area);
      } else if (e.m_Kind == EDIT_QUEUE_SUB) {
        SubEditNode(node, area);
      }
    } else if (e.m_pNode->m_NodeType == EDIT_NODE_TYPE_MOVE && e.m_Kind == EDIT_QUEUE_ADD) {
      auto* move = static_cast<MoveNode*>(e.m_pNode);
      m_LayerRect.left += move->m_MoveX;
      m_LayerRect.right += move->m_MoveX;
      m_LayerRect.top += move->m_MoveY;
      m_LayerRect.bottom += move->m_MoveY;
      delete move;
      e.m_pNode = nullptr;
    }
  }
}

namespace {

struct NodeSpan {
  RECT r;
  int w, h, nx, ny, lx, ly;
};

bool SpanOf(const EditNode* node, const RECT* area, const RECT& target, NodeSpan* s) {
  s->r = area ? RectAnd(*area, node->m_BltRect) : node->m_BltRect;
  if (RectEmpty(s->r)) return false;
  s->w = RectW(s->r);
  s->h = RectH(s->r);
  s->nx = s->r.left - node->m_NodeRect.left;
  s->ny = s->r.top - node->m_NodeRect.top;
  s->lx = s->r.left - target.left;
  s->ly = s->r.top - target.top;
  return true;
}

}  // namespace

void ImgLayer::AddEditNode(EditNode* node, const RECT* area) {
  if (!node || !m_LayerImage) return;
  NodeSpan s;
  if (!SpanOf(node, area, m_LayerRect, &s)) return;
  if (!node->m_IsFixed) {
    CopyToEditNodeBackup(&node->m_BackupImg, s.nx, s.ny, s.w, s.h, m_LayerImage, s.lx, s.ly,
                         &node->m_BackupMarkImg, s.nx, s.ny);
    if (node->m_SynthFourCC == SYNTH_FOURCC_COPY) {
      MarkEditNodeBackupRect(&node->m_BackupMarkImg, s.nx, s.ny, s.w, s.h);
    } else {
      MarkEditNodeBackup(&node->m_BackupMarkImg, s.nx, s.ny, s.w, s.h, &node->m_OverImg, s.nx, s.ny);
    }
  }
  const cv::Mat* mask = nullptr;
  if (auto file = m_ParentFile.lock()) {
    if (file->GetMaskState() == MASK_STATE_EXIST) mask = file->GetDrawMaskImg();
  }
  if (m_IsLockPixelAlpha) {
    LayerSynthesizerMG::BlendSynthLockPixelAlpha(node->m_SynthFourCC, 1.0, m_LayerImage, s.lx, s.ly, s.w, s.h,
                                                 &node->m_BackupImg, s.nx, s.ny, &node->m_OverImg, s.nx, s.ny,
                                                 mask, s.r.left, s.r.top);
  } else {
    LayerSynthesizerMG::BlendSynth(node->m_SynthFourCC, 1.0, m_LayerImage, s.lx, s.ly, s.w, s.h,
                                   &node->m_BackupImg, s.nx, s.ny, &node->m_OverImg, s.nx, s.ny, mask, s.r.left,
                                   s.r.top);
  }
}

void ImgLayer::SubEditNode(EditNode* node, const RECT* area) {
  if (!node || !m_LayerImage) return;
  NodeSpan s;
  if (!SpanOf(node, area, m_LayerRect, &s)) return;
  m_LayerImage->ImgBlt(s.lx, s.ly, s.w, s.h, &node->m_BackupImg, s.nx, s.ny, IPLEXT_RASTER_CODE_MASK_COPY,
                       &node->m_BackupMarkImg, s.nx, s.ny);
}
