#include "document/EditQueueSet.h"

#include <algorithm>

namespace {

bool IsEdit(const IEditNode* node) { return node && node->m_NodeType == EDIT_NODE_TYPE_EDIT; }

// Removes node's entries from q; their areas join *area.
void TakeOver(std::vector<QueuedEdit>& q, const IEditNode* node, UpdateRegion* area) {
  auto gone = std::remove_if(q.begin(), q.end(), [&](const QueuedEdit& e) { return e.entry.m_pNode == node; });
  if (area) {
    for (auto it = gone; it != q.end(); ++it) area->Add(it->area);
  }
  q.erase(gone, q.end());
}

}  // namespace

EditQueueSet::~EditQueueSet() { DropAll(); }

void EditQueueSet::FreeMove(EditQueueNode& entry) {
  if (entry.m_pNode && entry.m_pNode->m_NodeType == EDIT_NODE_TYPE_MOVE) delete entry.m_pNode;
  entry.m_pNode = nullptr;
}

void EditQueueSet::Link(EditNode* node) {
  // One reference to this set for the whole check (a stroke pushes its node once per dab).
  const std::weak_ptr<EditQueueSet> self = weak_from_this();
  std::lock_guard<std::mutex> g(node->m_LinksMutex);
  for (auto& w : node->m_QueueLinks) {
    if (!w.owner_before(self) && !self.owner_before(w)) return;
  }
  // Drop links to sets that are gone while we are here.
  std::erase_if(node->m_QueueLinks, [](const std::weak_ptr<EditQueueSet>& w) { return w.expired(); });
  node->m_QueueLinks.push_back(self);
}

void EditQueueSet::Push(IEditNode* node, int kind, const UpdateRegion* area) {
  if (!node) return;
  if (IsEdit(node)) Link(static_cast<EditNode*>(node));
  std::lock_guard<std::recursive_mutex> g(cs);
  QueuedEdit e{EditQueueNode{node, kind}, area ? *area : UpdateRegion()};
  if (IsEdit(node)) TakeOver(incoming_, node, &e.area);
  incoming_.push_back(std::move(e));
  awaiting_record_ = !area && IsEdit(node) ? node : nullptr;
}

void EditQueueSet::Swap() {
  std::lock_guard<std::recursive_mutex> g(cs);
  // Entries of an unfinished cycle count as unwalked.
  if (!processing_.empty()) Finish();
  processing_.clear();
  for (QueuedEdit& w : waiting_) {
    auto newer = std::find_if(incoming_.begin(), incoming_.end(),
                              [&](const QueuedEdit& n) { return IsEdit(n.entry.m_pNode) && n.entry.m_pNode == w.entry.m_pNode; });
    if (newer != incoming_.end()) {
      newer->area.Add(w.area);
    } else {
      processing_.push_back(std::move(w));
    }
  }
  waiting_.clear();
  // The last push, without an area and its record still to come, goes now
  // for the records before it and stays for its own.
  const bool stays =
      awaiting_record_ && !incoming_.empty() && incoming_.back().entry.m_pNode == awaiting_record_;
  const EditQueueNode staying = stays ? incoming_.back().entry : EditQueueNode{};
  // Both queues keep their storage from cycle to cycle (a stroke swaps once per dab).
  if (processing_.empty()) {
    processing_.swap(incoming_);
  } else {
    for (QueuedEdit& e : incoming_) processing_.push_back(std::move(e));
  }
  incoming_.clear();
  if (stays) incoming_.push_back(QueuedEdit{staying, UpdateRegion()});
  walked_ = false;
}

void EditQueueSet::Finish() {
  std::lock_guard<std::recursive_mutex> g(cs);
  if (!walked_) {
    for (QueuedEdit& e : processing_) {
      if (e.entry.m_pNode) waiting_.push_back(std::move(e));
    }
  }
  processing_.clear();
  walked_ = false;
}

void EditQueueSet::DropAll() {
  std::lock_guard<std::recursive_mutex> g(cs);
  for (auto* q : {&incoming_, &processing_, &waiting_}) {
    for (auto& e : *q) FreeMove(e.entry);
    q->clear();
  }
  walked_ = false;
  awaiting_record_ = nullptr;
}

void EditQueueSet::ForgetNode(const IEditNode* node) {
  std::lock_guard<std::recursive_mutex> g(cs);
  for (auto* q : {&incoming_, &processing_, &waiting_}) TakeOver(*q, node, nullptr);
  if (awaiting_record_ == node) awaiting_record_ = nullptr;
}

bool EditQueueSet::AddProcessingAreas(UpdateRegion* region) const {
  bool named = false;
  for (const QueuedEdit& e : processing_) {
    if (!e.entry.m_pNode || e.area.IsEmpty()) continue;
    region->Add(e.area);
    named = true;
  }
  return named;
}
