// The update-cycle steps of a plain layer: applying and taking back its
// queued edit nodes and moves.
#include <memory>
#include <span>
#include <vector>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgMask.h"
#include "canvex/LayerSynthesizerMG.h"
#include "compositing/BlendRules.h"
#include "compositing/RowDispatch.h"
#include "document/EditNodeApply.h"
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

bool ImgLayer::UpdateBlocks(const RECT* clip, UpdateRegion* changed) {
  UpdateRegion area;
  bool whole = false;
  bool due = CollectUpdateArea("ImgLayer::Update() unknown update_flag", &area, &whole);
  // One hold of the edit-node lock for the areas the entries name themselves
  // and for applying them (a stroke's cycle runs once per dab).
  std::unique_lock<std::recursive_mutex> g(m_EditQueues->cs);
  if (m_EditQueues->AddProcessingAreas(&area)) due = true;
  // Nothing names an area: queued entries wait for the cycle that does.
  if (!due) return false;
  if (whole) area = UpdateRegion(m_LayerRect);
  if (clip) area.Clip(*clip);

  const RECT before = m_LayerRect;
  UpdateEditNode(area);
  g.unlock();
  if (m_LayerRect.left != before.left || m_LayerRect.top != before.top) {
    // The layer moved: where it was and where it is now must be recomposed.
    area.Add(before);
    area.Add(m_LayerRect);
    if (clip) area.Clip(*clip);
  }
  if (changed) *changed = std::move(area);
  NoteUpdate();
  return true;
}

void ImgLayer::UpdateEditNode(const UpdateRegion& area) {
  // A region of one block (a dab) is its own piece: no list to build.
  std::vector<RECT> many;
  RECT one{};
  if (area.BlockCount() == 1) {
    one = area.Bounds();
  } else {
    many = area.Rects();
  }
  const std::span<const RECT> pieces = area.BlockCount() == 1 ? std::span<const RECT>(&one, 1) : many;
  std::lock_guard<std::recursive_mutex> g(m_EditQueues->cs);
  m_EditQueues->MarkWalked();
  for (QueuedEdit& q : m_EditQueues->Processing()) {
    EditQueueNode& e = q.entry;
    if (!e.m_pNode) continue;
    if (e.m_pNode->m_NodeType == EDIT_NODE_TYPE_EDIT) {
      auto* node = static_cast<EditNode*>(e.m_pNode);
      for (const RECT& r : pieces) {
        if (e.m_Kind == EDIT_QUEUE_ADD) {
          AddEditNode(node, r);
        } else if (e.m_Kind == EDIT_QUEUE_SUB) {
          SubEditNode(node, r);
        }
      }
    } else if (e.m_pNode->m_NodeType == EDIT_NODE_TYPE_MOVE) {
      // The queue owns a move: applied (a take-back of a move means nothing)
      // and freed here.
      auto* move = static_cast<MoveNode*>(e.m_pNode);
      if (e.m_Kind == EDIT_QUEUE_ADD) {
        m_LayerRect.left += move->m_MoveX;
        m_LayerRect.right += move->m_MoveX;
        m_LayerRect.top += move->m_MoveY;
        m_LayerRect.bottom += move->m_MoveY;
      }
      delete move;
      e.m_pNode = nullptr;
    }
  }
}

void ImgLayer::AddEditNode(EditNode* node, const RECT& area) {
  if (!node || !m_LayerImage) return;
  const cv::Mat* mask = nullptr;
  if (auto file = m_ParentFile.lock()) {
    if (file->GetMaskState() == MASK_STATE_EXIST) mask = file->GetDrawMaskImg();
  }
  const bool lock_alpha = m_IsLockPixelAlpha;
  // The twelve layer modes blend row by row, so the node can be laid in the
  // same pass that backs it up and marks it.
  LayRows lay{};
  if (const cx::compositing::LayerModeRows* rows = cx::compositing::FindLayerModeRows(node->m_SynthFourCC)) {
    lay = LayRows{lock_alpha ? rows->blend_lock_rows : rows->blend_rows, cx::compositing::OpacityLevel(1.0), mask};
  }
  EditNodeWork::Apply(node, NodeTarget{m_LayerImage, m_LayerRect, true}, area,
                      [&](EditNode& n, const NodeSpan& s) {
                        if (lock_alpha) {
                          LayerSynthesizerMG::BlendSynthLockPixelAlpha(n.m_SynthFourCC, 1.0, m_LayerImage, s.tx,
                                                                       s.ty, s.w, s.h, &n.m_BackupImg, s.nx, s.ny,
                                                                       &n.m_OverImg, s.nx, s.ny, mask, s.r.left,
                                                                       s.r.top);
                        } else {
                          LayerSynthesizerMG::BlendSynth(n.m_SynthFourCC, 1.0, m_LayerImage, s.tx, s.ty, s.w, s.h,
                                                         &n.m_BackupImg, s.nx, s.ny, &n.m_OverImg, s.nx, s.ny, mask,
                                                         s.r.left, s.r.top);
                        }
                      },
                      lay.rows ? &lay : nullptr);
}

void ImgLayer::SubEditNode(EditNode* node, const RECT& area) {
  if (!node || !m_LayerImage) return;
  EditNodeWork::TakeBack(node, NodeTarget{m_LayerImage, m_LayerRect, true}, area);
}
