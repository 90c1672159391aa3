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
      m_IsFixed(other.m_IsFixed) {}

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
