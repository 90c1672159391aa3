// Kind 7: moving a layer or a group in the stacking order.
//
// In the flat numbering an item of s slots (1 for a layer, a group's marker,
// children and own slot) is moved as one block. Moved down to below slot T
// (T under its lowest slot) its own slot becomes T + s - 1 and the item that
// lay directly above it is still at from + 1; moved up, its own slot becomes
// T - 1 and the item above it now starts at from - s + 1. Undo moves the item
// back below that neighbour.
#include "canvex/ChangeLayerLineHandle.h"

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

// The records that make a move visible: the item, the groups it left and
// joined, and the root.
void PushMoveRecords(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& item,
                     const std::shared_ptr<IImgLayer>& group_before) {
  PushWholeLayerRecord(item);
  PushWholeLayerRecord(group_before);
  std::shared_ptr<IImgLayer> group_after = item->GetParentLayer().lock();
  if (group_after != group_before) PushWholeLayerRecord(group_after);
  PushWholeLayerRecord(file->GetRootLayerGroup());
}

}  // namespace

bool ChangeLayerLineHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  std::shared_ptr<IImgLayer> item = file->GetLayerAtIndex(m_FromIndex);
  if (!item) return false;
  m_MovedLayer = item;
  std::shared_ptr<IImgLayer> group_before = item->GetParentLayer().lock();
  file->ChangeLayerLine(m_FromIndex, m_ToIndex);
  // A move onto itself or into its own subtree is refused by the tree.
  m_IsMoved = file->GetLayerIndex(item) != m_FromIndex;
  PushMoveRecords(file, item, group_before);
  return true;
}

void ChangeLayerLineHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  // The item itself moves again; the tree is as Do found it.
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<IImgLayer> item = m_MovedLayer.lock();
  if (!file || !item || !m_IsMoved) return;
  const int current = file->GetLayerIndex(item);
  if (current == -1) return;
  std::shared_ptr<IImgLayer> group_before = item->GetParentLayer().lock();
  file->ChangeLayerLine(current, m_ToIndex);
  PushMoveRecords(file, item, group_before);
}

void ChangeLayerLineHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<IImgLayer> item = m_MovedLayer.lock();
  if (!file || !item || !m_IsMoved) return;
  const int current = file->GetLayerIndex(item);
  if (current == -1) return;
  const int s = SlotCount(*item);
  const int to = current < m_FromIndex ? m_FromIndex + 1 : m_FromIndex - s + 1;
  std::shared_ptr<IImgLayer> group_before = item->GetParentLayer().lock();
  file->ChangeLayerLine(current, to);
  PushMoveRecords(file, item, group_before);
}
