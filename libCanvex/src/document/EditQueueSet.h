#pragma once
// The two edit-node queues of a layer or of the selection mask, with the lock
// that guards them (LAYER_LOCK_EDIT_NODE).
//
// Pushes land in the incoming queue; Swap (at the start of a cycle) makes
// them the processing queue that the cycle walks; Finish (at its end) empties
// it. Every entry is applied once:
// - An entry may carry the area it changes, so a node and its area reach the
//   same cycle whatever the timing of the pushes.
// - A newer push of an EditNode replaces its entries still waiting (applying
//   or taking back a node sets the pixels under it, so only the last one
//   counts) and takes over their areas.
// - A cycle in which the target had nothing to update (no record and no
//   entry naming an area) leaves its processing entries unwalked: they wait
//   for the next cycle instead of being dropped. An editor that pushes a node
//   first and its record second may be split by a swap between the two; the
//   node then meets its record one cycle later. A MoveNode is never dropped.
// - An EditNode entry pushed without an area belongs with the records pushed
//   after it (push the node first, then its records), and, as it replaces
//   the node's earlier entry, with that entry's records too. A swap that
//   comes between such an entry and its record hands the entry to the cycle
//   (for the older records) and leaves the same entry in the incoming queue
//   for the record still to come; without it, the record would reach a cycle
//   with no entry to apply and that dab would never be laid. Applying a node
//   again over an area is harmless (see EditNode.h), and the entry left is
//   still the last push, so the order of entries holds.
//
// Nodes are linked to the queue sets they were pushed to (weakly), and an
// EditNode that dies removes its entries from every set still alive.

#include <memory>
#include <mutex>
#include <vector>

#include "canvex/EditNode.h"
#include "canvex/UpdateRegion.h"

// One queued entry and the area applying it changes (empty: the records of
// the cycle say).
struct QueuedEdit {
  EditQueueNode entry;
  UpdateRegion area;
};

class EditQueueSet : public std::enable_shared_from_this<EditQueueSet> {
 public:
  EditQueueSet() = default;
  ~EditQueueSet();
  EditQueueSet(const EditQueueSet&) = delete;
  EditQueueSet& operator=(const EditQueueSet&) = delete;

  // Appends (node, kind) to the incoming queue; an EditNode's earlier entries
  // there are replaced and their areas join this one's.
  void Push(IEditNode* node, int kind, const UpdateRegion* area = nullptr);
  // A record was pushed to the target (call under cs, in the same hold that
  // appends the record): the entry pushed last without an area has met it.
  void NoteRecord() { awaiting_record_ = nullptr; }
  // Start of a cycle: the entries left unwalked by the last cycle (less those
  // a newer push replaces), then what was pushed since; an entry still
  // awaiting its record also stays in the incoming queue.
  void Swap();
  // The cycle applies the processing queue now (call under cs).
  void MarkWalked() { walked_ = true; }
  // End of a cycle: walked entries are done; unwalked ones wait for the next.
  void Finish();
  // Frees every queued MoveNode and drops all entries.
  void DropAll();
  // Removes every entry of node (called by a dying EditNode).
  void ForgetNode(const IEditNode* node);

  // The processing queue and the union of its entries' areas (call under cs);
  // AddProcessingAreas tells whether any entry named a non-empty area.
  std::vector<QueuedEdit>& Processing() { return processing_; }
  bool AddProcessingAreas(UpdateRegion* region) const;

  mutable std::recursive_mutex cs;

 private:
  void Link(EditNode* node);
  static void FreeMove(EditQueueNode& entry);

  std::vector<QueuedEdit> incoming_;
  std::vector<QueuedEdit> processing_;
  std::vector<QueuedEdit> waiting_;  // unwalked by the last cycle
  bool walked_ = false;
  // The EditNode of the last push when it came without an area and no record
  // has followed it yet; only compared, never dereferenced.
  const IEditNode* awaiting_record_ = nullptr;
};
