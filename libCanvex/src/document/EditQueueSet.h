#pragma once
// The two edit-node queues of a layer or of the selection mask, with the lock
// that guards them (LAYER_LOCK_EDIT_NODE).
//
// Pushes land in `incoming`; Swap (at the start of a cycle) makes them the
// `processing` queue that the cycle walks; Finish (at its end) empties it.
//
// Editors push a node first and its update record second, from another thread
// than the cycle's. A cycle that starts between the two takes the node without
// the record, and the next one the record without the node. So the entries a
// cycle walked are replayed once more at the head of the next cycle (applying
// a node is a recomputation from its backup, so a replay is harmless), unless
// a newer push of the same node supersedes them. A MoveNode that no cycle
// applied by then is freed.
//
// Nodes are linked to the queue sets they were pushed to (weakly), and an
// EditNode that dies removes its entries from every set still alive.

#include <memory>
#include <mutex>
#include <vector>

#include "canvex/EditNode.h"

class EditQueueSet : public std::enable_shared_from_this<EditQueueSet> {
 public:
  EditQueueSet() = default;
  ~EditQueueSet();
  EditQueueSet(const EditQueueSet&) = delete;
  EditQueueSet& operator=(const EditQueueSet&) = delete;

  // Appends (node, kind) to the incoming queue, replacing the node's earlier
  // entries there.
  void Push(IEditNode* node, int kind);
  // Start of a cycle: the replayed entries, then what was pushed since.
  void Swap();
  // End of a cycle: the walked entries become the replay of the next cycle.
  void Finish();
  // Frees every queued MoveNode and drops all entries.
  void DropAll();
  // Removes every entry of node (called by a dying EditNode).
  void ForgetNode(const IEditNode* node);

  std::vector<EditQueueNode>& Processing() { return processing_; }

  mutable std::recursive_mutex cs;

 private:
  void Link(EditNode* node);
  static void FreeMove(EditQueueNode& entry);

  std::vector<EditQueueNode> incoming_;
  std::vector<EditQueueNode> processing_;
  std::vector<EditQueueNode> replay_;
  size_t replay_count_ = 0;  // the first entries of processing_ are replays
};
