/*
 * Keeps the document's single-channel mask and applies queued edits to it. Edit nodes and update
 * records gather on incoming lists; LockUpdateData makes them the processing lists, UpdateBlocks
 * works out the area and draws the nodes there, and ClearUpdateData disposes of the finished work.
 * The mask state is derived again from the pixels after such a pass or when SetMaskImage replaces
 * the image. Where both locks are held, the edit queue's is taken before the record lock.
 */
#include "canvex/ImgMask.h"

#include <cstring>

#include "canvex/MaskSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "canvex/SynthFourCC.h"
#include "document/EditNodeApply.h"
#include "document/EditQueueSet.h"
#include "document/RectOps.h"
#include "document/UpdateRecords.h"

using namespace document_detail;

ImgMask::ImgMask(std::weak_ptr<ImgFile> file)
    : m_pFile(std::move(file)), m_EditQueues(std::make_shared<EditQueueSet>()) {}

ImgMask::~ImgMask() { End(); }

void ImgMask::DropPendingWork() {
  m_EditQueues->DropAll();
  DeleteAllRecords(m_UpdateDataCS, m_ProcessingUpdateData, m_IncomingUpdateData);
}

void ImgMask::Init(const RECT* rect) {
  if (m_Inited) return;
  // Pushing does not check m_Inited, so work may have been queued before this point; it is
  // discarded here.
  DropPendingWork();
  m_MaskRect = *rect;
  delete m_pMaskImg;
  m_pMaskImg = new IplImageExt();
  m_pMaskImg->Init(RectW(m_MaskRect), RectH(m_MaskRect), 8, 1);
  m_MaskState = MASK_STATE_EMPTY;
  m_Inited = true;
}

void ImgMask::End() {
  if (!m_Inited) return;
  DropPendingWork();
  delete m_pMaskImg;
  m_pMaskImg = nullptr;
  m_Inited = false;
}

// Both lists swap under both locks, so an edit and its record land in the same cycle.
// ClearUpdateData must have emptied the processing list of the last cycle, or its records would
// come back as incoming ones.
void ImgMask::LockUpdateData() {
  std::lock_guard<std::recursive_mutex> q(m_EditQueues->cs);
  std::lock_guard<std::recursive_mutex> d(m_UpdateDataCS);
  m_EditQueues->Swap();
  m_ProcessingUpdateData.swap(m_IncomingUpdateData);
}

void ImgMask::ClearUpdateData() {
  m_EditQueues->Finish();
  std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
  DeleteRecords(m_ProcessingUpdateData);
}

_UPDATE_DATA* ImgMask::CreateUpdateData() const { return NewRecord(UPDATE_FLAG_MASK); }

void ImgMask::PushUpdateData(_UPDATE_DATA* data) {
  if (!data) return;
  // In one hold with the edit queue's note, as a layer does.
  std::lock_guard<std::recursive_mutex> q(m_EditQueues->cs);
  AppendRecord(m_UpdateDataCS, m_IncomingUpdateData, data);
  m_EditQueues->NoteRecord();
}

// Reduces the region to its bounding box, which can cover untouched space between distant blocks.
// When nothing was due, out is left as it was.
bool ImgMask::Update(const RECT* clip, RECT* out) {
  UpdateRegion region;
  if (!UpdateBlocks(clip, &region)) return false;
  if (out) *out = region.Bounds();
  return true;
}

bool ImgMask::UpdateBlocks(const RECT* clip, UpdateRegion* out) {
  UpdateRegion area;
  bool due = false;
  {
    std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
    for (const _UPDATE_DATA* d : m_ProcessingUpdateData) {
      if (d->update_flag == UPDATE_FLAG_NONE) continue;
      if (d->update_flag != UPDATE_FLAG_MASK) {
        OutputError::PushLog(LOG_LEVEL_1, "ImgMask::Update() unknown update_flag");
        continue;
      }
      due = true;
      if (d->whole_area) {
        // The whole mask covers whatever the other records could add, so the rest need not be
        // read.
        area = UpdateRegion(m_MaskRect);
        break;
      }
      area.Add(d->rect);
    }
  }
  {
    // The areas the entries name themselves.
    std::lock_guard<std::recursive_mutex> g(m_EditQueues->cs);
    if (m_EditQueues->AddProcessingAreas(&area)) due = true;
  }
  // Nothing names an area: queued entries wait for the cycle that does.
  if (!due) return false;
  // Clipping may leave nothing, but the cycle still counts as done: the entries are walked and the
  // result is true.
  if (clip) area.Clip(*clip);
  UpdateEditNode(area);
  // Must follow the edits, since a stroke can give an empty mask its first pixels and a take-back
  // can remove the last ones.
  UpdateMaskState();
  if (out) *out = std::move(area);
  return true;
}

void ImgMask::UpdateEditNode(const UpdateRegion& area) {
  const std::vector<RECT> pieces = area.Rects();
  std::lock_guard<std::recursive_mutex> g(m_EditQueues->cs);
  // Comes before the image check, so the entries count as walked even when there is no image to
  // draw on.
  m_EditQueues->MarkWalked();
  if (!m_pMaskImg) return;
  // Each node covers all the pieces before the next one starts, so later edits build on earlier
  // ones.
  for (QueuedEdit& q : m_EditQueues->Processing()) {
    const EditQueueNode& e = q.entry;
    if (!e.m_pNode || e.m_pNode->m_NodeType != EDIT_NODE_TYPE_EDIT) continue;
    auto* node = static_cast<EditNode*>(e.m_pNode);
    const NodeTarget target{m_pMaskImg, m_MaskRect, false, node->m_SynthFourCC == SYNTH_FOURCC_COPY};
    for (const RECT& r : pieces) {
      if (e.m_Kind == EDIT_QUEUE_ADD) {
        EditNodeWork::Apply(node, target, r, [&](EditNode& n, const NodeSpan& s) {
          // Full opacity and no mask argument: unlike a layer's edits, an edit of the mask is not
          // limited by the mask.
          MaskSynthesizerMG::BlendSynth(n.m_SynthFourCC, 1.0, m_pMaskImg, s.tx, s.ty, s.w, s.h, &n.m_BackupImg,
                                        s.nx, s.ny, &n.m_OverImg, s.nx, s.ny, nullptr, 0, 0);
        });
      } else if (e.m_Kind == EDIT_QUEUE_SUB) {
        EditNodeWork::TakeBack(node, target, r);
      }
    }
  }
}

// Replaces the mask at once, without the edit queue. The rect must be the size of img, because
// GetMaskData tests against the rectangle and then indexes the image.
void ImgMask::SetMaskImage(const IplImageExt& img, const RECT* rect) {
  if (!m_Inited || !rect) return;
  auto* copy = new IplImageExt(img);
  // UpdateEditNode draws into m_pMaskImg under this lock, so the old image cannot be deleted in
  // the middle of a pass. The copy is made beforehand to keep the hold short.
  std::lock_guard<std::recursive_mutex> q(m_EditQueues->cs);
  delete m_pMaskImg;
  m_pMaskImg = copy;
  m_MaskRect = *rect;
  UpdateMaskState();
}

// A missing image and one filled with zeros both count as empty.
void ImgMask::UpdateMaskState() {
  m_MaskState = m_pMaskImg && !m_pMaskImg->IsFillZeroMask() ? MASK_STATE_EXIST : MASK_STATE_EMPTY;
}

// The node's images have one channel and the mask's present size, and the blend starts as additive
// where a layer's node starts as normal.
EditNode* ImgMask::CreateEditNode(const RECT* rect) const {
  auto* node = new EditNode();
  if (m_pMaskImg) {
    node->m_OverImg.InitToEqualSize(m_pMaskImg, 8, 1);
    node->m_BackupImg.InitToEqualSize(m_pMaskImg, 8, 1);
    node->m_BackupMarkImg.InitToEqualSize(m_pMaskImg, 8, 1);
  }
  node->m_NodeRect = m_MaskRect;
  node->m_BltRect = rect ? RectAnd(*rect, m_MaskRect) : m_MaskRect;
  node->m_SynthFourCC = SYNTH_FOURCC_ADD;
  node->m_IsFixed = false;
  return node;
}

void ImgMask::DestroyEditNode(EditNode* node) { delete node; }

// Names no area, so the entry waits until a record or another entry makes a cycle due.
void ImgMask::PushAddEditNodeQueue(EditNode* node) { m_EditQueues->Push(node, EDIT_QUEUE_ADD); }

void ImgMask::PushSubEditNodeQueue(EditNode* node) { m_EditQueues->Push(node, EDIT_QUEUE_SUB); }

// The area given here makes the cycle due by itself, through AddProcessingAreas, with no update
// record needed.
void ImgMask::PushAddEditNodeQueue(EditNode* node, const UpdateRegion& area) {
  m_EditQueues->Push(node, EDIT_QUEUE_ADD, &area);
}

void ImgMask::PushSubEditNodeQueue(EditNode* node, const UpdateRegion& area) {
  m_EditQueues->Push(node, EDIT_QUEUE_SUB, &area);
}

// The buffer must hold the name's length plus one byte for the terminator; nothing is cut to fit.
void ImgMask::GetName(char* buf) const { std::memcpy(buf, m_Name.c_str(), m_Name.size() + 1); }

// Outside the mask or without an image, value is not written, so the caller should set it
// beforehand. Right and bottom are exclusive: with left 10 and right 20, x 19 reads column 9 and x
// 20 reads nothing.
void ImgMask::GetMaskData(int x, int y, unsigned char* value) const {
  if (!m_pMaskImg) return;
  if (x < m_MaskRect.left || x >= m_MaskRect.right || y < m_MaskRect.top || y >= m_MaskRect.bottom) return;
  m_pMaskImg->GetMaskData(x - m_MaskRect.left, y - m_MaskRect.top, value);
}

// Type 1 is the record lock and 2 the edit queue's; other values do nothing. To hold both, take 2
// first, as PushUpdateData does, or two threads can block each other. Each call needs a
// ResourceUnlock of the same type on the same thread.
void ImgMask::ResourceLock(unsigned int type) const {
  if (type == 1u) m_UpdateDataCS.lock();
  if (type == 2u) m_EditQueues->cs.lock();
}

void ImgMask::ResourceUnlock(unsigned int type) const {
  if (type == 1u) m_UpdateDataCS.unlock();
  if (type == 2u) m_EditQueues->cs.unlock();
}
