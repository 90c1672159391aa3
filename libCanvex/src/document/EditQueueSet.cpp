#include "document/EditQueueSet.h"

#include <algorithm>

namespace {

bool SameNode(const EditQueueNode& e, const IEditNode* node) { return e.m_pNode == node; }

void EraseNode(std::vector<EditQueueNode>& q, const IEditNode* node) {
  q.erase(std::remove_if(q.begin(), q.end(), [&](const EditQueueNode& e) { return SameNode(e, node); }),
          q.end());
}

}  // namespace

EditQueueSet::~EditQueueSet() { DropAll(); }

void EditQueueSet::FreeMove(EditQueueNode& entry) {
  if (entry.m_pNode && entry.m_pNode->m_NodeType == EDIT_NODE_TYPE_MOVE) {
    delete entry.m_pNode;
  }
  entry.m_pNode = nullptr;
}

void EditQueueSet::Link(EditNode* node) {
  std::lock_guard<std::mutex> g(node->m_LinksMutex);
  for (auto& w : node->m_QueueLinks) {
    if (!w.owner_before(weak_from_this()) && !weak_from_this().owner_before(w)) return;
  }
  // Drop links to sets that are gone while we are here.
  std::erase_if(node->m_QueueLinks, [](const std::weak_ptr<EditQueueSet>& w) { return w.expired(); });
  node->m_QueueLinks.push_back(weak_from_this());
}

void EditQueueSet::Push(IEditNode* node, int kind) {
  if (!node) return;
  if (node->m_NodeType == EDIT_NODE_TYPE_EDIT) Link(static_cast<EditNode*>(node));
  std::lock_guard<std::recursive_mutex> g(cs);
  if (node->m_NodeType == EDIT_NODE_TYPE_EDIT) EraseNode(incoming_, node);
  incoming_.push_back(EditQueueNode{node, kind});
}

void EditQueueSet::Swap() {
  std::lock_guard<std::recursive_mutex> g(cs);
  // Entries left from an unfinished cycle are dropped as Finish would.
  for (auto& e : processing_) FreeMove(e);
  processing_.clear();
  for (auto& e : replay_) {
    bool superseded = std::any_of(incoming_.begin(), incoming_.end(),
                                  [&](const EditQueueNode& n) { return SameNode(n, e.m_pNode); });
    if (superseded) {
      FreeMove(e);
    } else {
      processing_.push_back(e);
    }
  }
  replay_.clear();
  replay_count_ = processing_.size();
  processing_.insert(processing_.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
}

void EditQueueSet::Finish() {
  std::lock_guard<std::recursive_mutex> g(cs);
  for (size_t i = 0; i < processing_.size(); ++i) {
    EditQueueNode& e = processing_[i];
    if (!e.m_pNode) continue;  // an applied MoveNode
    if (i < replay_count_) {
      FreeMove(e);  // replayed once already
    } else {
      replay_.push_back(e);
    }
  }
  processing_.clear();
  replay_count_ = 0;
}

void EditQueueSet::DropAll() {
  std::lock_guard<std::recursive_mutex> g(cs);
  for (auto* q : {&incoming_, &processing_, &replay_}) {
    for (auto& e : *q) FreeMove(e);
    q->clear();
  }
  replay_count_ = 0;
}

void EditQueueSet::ForgetNode(const IEditNode* node) {
  std::lock_guard<std::recursive_mutex> g(cs);
  EraseNode(incoming_, node);
  EraseNode(replay_, node);
  // Keep replay_count_ true while removing from the processing queue.
  size_t removed_replays = 0;
  for (size_t i = 0; i < replay_count_ && i < processing_.size(); ++i) {
    if (SameNode(processing_[i], node)) ++removed_replays;
  }
  EraseNode(processing_, node);
  replay_count_ -= removed_replays;
}
