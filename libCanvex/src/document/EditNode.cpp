#include "canvex/EditNode.h"

#include "document/EditQueueSet.h"

EditNode::EditNode() { m_NodeType = EDIT_NODE_TYPE_EDIT; }

EditNode::EditNode(const EditNode& other)
    : IEditNode(other),
      m_OverImg(other.m_OverImg),
      m_BackupImg(other.m_BackupImg),
      m_BackupMarkImg(other.m_BackupMarkImg),
      m_BltRect(other.m_BltRect),
      m_NodeRect(other.m_NodeRect),
      m_SynthFourCC(other.m_SynthFourCC),
      m_IsFixed(other.m_IsFixed) {
  CopyKeptState(other);
}

// A kept node's backup holds its result in the exchanged blocks while it is
// taken back: the copy takes the state that says so along.
void EditNode::CopyKeptState(const EditNode& other) {
  if (!other.m_HasAppliedImg) return;
  m_IsApplied = other.m_IsApplied;
  m_HasAppliedImg = true;
  m_AppliedImg = other.m_AppliedImg;
  m_ExchangedBlocks = other.m_ExchangedBlocks;
}

EditNode& EditNode::operator=(const EditNode& other) {
  if (this == &other) return *this;
  IEditNode::operator=(other);
  m_OverImg = other.m_OverImg;
  m_BackupImg = other.m_BackupImg;
  m_BackupMarkImg = other.m_BackupMarkImg;
  m_BltRect = other.m_BltRect;
  m_NodeRect = other.m_NodeRect;
  m_SynthFourCC = other.m_SynthFourCC;
  m_IsFixed = other.m_IsFixed;
  m_IsApplied = false;
  m_HasAppliedImg = false;
  m_AppliedImg = IplImageExt();
  m_ExchangedBlocks.clear();
  {
    std::lock_guard<std::mutex> g(m_AreaMutex);
    m_HasTouchedArea = false;
    m_TouchedArea.Clear();
  }
  CopyKeptState(other);
  return *this;
}

EditNode::~EditNode() {
  // Leave every queue before the images go: a cycle that is applying this node
  // holds the queue's lock, so ForgetNode waits for it to finish.
  std::vector<std::weak_ptr<EditQueueSet>> links;
  {
    std::lock_guard<std::mutex> g(m_LinksMutex);
    links.swap(m_QueueLinks);
  }
  for (auto& w : links) {
    if (auto set = w.lock()) set->ForgetNode(this);
  }
}
