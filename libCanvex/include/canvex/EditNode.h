#pragma once
// Queued edits of a layer or of the selection mask.
//
// An EditNode is a pending pixel edit: the caller paints into m_OverImg, grows
// m_BltRect, queues the node on its target (ImgLayer or ImgMask) and pushes
// update records; the next update cycle applies it over the records' area. The
// node keeps a backup of every target pixel it touched (m_BackupImg, marked in
// m_BackupMarkImg), so undo takes it back and redo applies it again.
//
// Applying a node is a recomputation from its backup and its over image, never
// a second coat: however often and over whatever pieces a node is applied, the
// target shows it laid once over the pixels it found. The first take-back of a
// fixed node keeps the pixels it had produced, and applying it again puts
// exactly those back, so a redo gives back the pixels of the edit's own Do.
// Whole blocks are not copied for that: the take-back exchanges them with the
// target's (the target gets the backup's pixels, m_BackupImg holds the node's
// result until the redo exchanges them back).
//
// Ownership: an EditNode belongs to whoever created it (normally its undo
// operation); queues hold it weakly. When a node is destroyed it leaves every
// queue it is still waiting in, so a history that drops an operation between
// two cycles leaves no dangling queue entry. A MoveNode belongs to the queue it
// was pushed to: the layer frees it when it applies it or drops it.
//
// Threading: the caller paints into m_OverImg on the GUI thread while the
// drawing thread may apply the node. To paint without a race, hold the
// target's LAYER_LOCK_EDIT_NODE (ResourceLock(2)) while writing the node's
// images; the cycle holds the same lock while it applies the node.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "canvex/UpdateRegion.h"
#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class EditQueueSet;
namespace document_detail {
struct EditNodeWork;
}

enum {
  EDIT_NODE_TYPE_EDIT = 1,
  EDIT_NODE_TYPE_MOVE = 2,
};

enum {
  EDIT_QUEUE_ADD = 1,  // apply the node
  EDIT_QUEUE_SUB = 2,  // take it back
};

class IEditNode {
 public:
  IEditNode() = default;
  IEditNode(const IEditNode&) = default;
  IEditNode& operator=(const IEditNode&) = default;
  virtual ~IEditNode() = default;

  int m_NodeType = 0;
};

class EditNode : public IEditNode {
 public:
  EditNode();
  // Deep copies of the images; the copy waits in no queue.
  EditNode(const EditNode& other);
  EditNode& operator=(const EditNode& other);
  ~EditNode() override;

  IplImageExt m_OverImg;        // what the caller paints; pixel (0,0) is m_NodeRect's corner
  IplImageExt m_BackupImg;      // target pixels before this node first changed them
  IplImageExt m_BackupMarkImg;  // non-zero where m_BackupImg holds a saved pixel
  RECT m_BltRect{0, 0, 0, 0};   // document area the node covers; nothing outside is touched
  RECT m_NodeRect{0, 0, 0, 0};  // the target's rectangle at creation; never changes
  unsigned int m_SynthFourCC = 0;
  bool m_IsFixed = false;  // once set, applying no longer refreshes the backup

 private:
  friend class EditQueueSet;
  friend struct document_detail::EditNodeWork;  // applies and takes back nodes
  void CopyKeptState(const EditNode& other);
  // Queues this node has been pushed to (held weakly); guarded by m_LinksMutex.
  std::mutex m_LinksMutex;
  std::vector<std::weak_ptr<EditQueueSet>> m_QueueLinks;
  // Guarded by the target's LAYER_LOCK_EDIT_NODE: whether the target shows
  // the node now, and (once a fixed node was taken back) the target's pixels
  // under the marker as the node had left them: in m_AppliedImg, except for
  // the whole blocks listed in m_ExchangedBlocks (their first pixel in the
  // node's images), which change places with the target's blocks instead;
  // while the node is taken back, m_BackupImg holds its result there.
  bool m_IsApplied = false;
  bool m_HasAppliedImg = false;
  IplImageExt m_AppliedImg;
  std::vector<std::pair<int, int>> m_ExchangedBlocks;  // sorted
  // The area a take-back or a redo changes, worked out from the marker once
  // the node is fixed (its marker no longer changes) and kept for every later
  // step; dropped when the node marks again. Guarded by m_AreaMutex (undo and
  // redo ask for it on the history's thread, the cycle drops it on its own).
  std::mutex m_AreaMutex;
  std::atomic<bool> m_HasTouchedArea{false};
  UpdateRegion m_TouchedArea;
};

class MoveNode : public IEditNode {
 public:
  MoveNode() { m_NodeType = EDIT_NODE_TYPE_MOVE; }
  MoveNode(int dx, int dy) : m_MoveX(dx), m_MoveY(dy) { m_NodeType = EDIT_NODE_TYPE_MOVE; }

  int m_MoveX = 0;
  int m_MoveY = 0;
};

struct EditQueueNode {
  IEditNode* m_pNode = nullptr;  // not owned (except a MoveNode, see above)
  int m_Kind = 0;                // EDIT_QUEUE_ADD or EDIT_QUEUE_SUB
};
