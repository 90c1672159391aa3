/*
 * Holds one paint layer's pixels and the edits waiting to be drawn into them. The pixel operations
 * write straight to m_LayerImage, while edit nodes and moves go to m_EditQueues and take effect in
 * a later update cycle. That cycle swaps the queues in LockUpdateData, applies the entries in
 * UpdateBlocks and finishes them in ClearUpdateData. For composition the layer hands itself, and
 * the layer below when clipping is on, to ComposeLayerNode. Init and End both drop whatever is
 * queued.
 */
#include "canvex/ImgLayer.h"

#include <algorithm>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/SynthFourCC.h"
#include "document/EditQueueSet.h"
#include "document/LayerComposition.h"
#include "document/RectOps.h"

ImgLayer::ImgLayer(std::shared_ptr<ImgFile> file) : IImgLayer(std::weak_ptr<ImgFile>(file)) {}

ImgLayer::~ImgLayer() { ImgLayer::End(); }

std::shared_ptr<ImgLayer> CreateCXImgLayer(std::shared_ptr<ImgFile> file) {
  return std::make_shared<ImgLayer>(std::move(file));
}

void ImgLayer::Init(const RECT* rect) {
  if (m_Inited) return;
  IImgLayer::Init(rect);
  m_EditQueues->DropAll();
  m_IsLockPixelAlpha = false;
  m_IsClipWithUnderLayer = false;
}

void ImgLayer::End() {
  if (!m_Inited) return;
  m_EditQueues->DropAll();
  IImgLayer::End();
}

// AddEditNode reads this flag when a node is applied, not when it is pushed, so a change also
// affects nodes still waiting in the queue.
void ImgLayer::SetLockPixelAlpha(bool lock) {
  UnderTreeLock([&] { m_IsLockPixelAlpha = lock; });
}

void ImgLayer::SetClipWithUnderLayer(bool clip) {
  UnderTreeLock([&] { m_IsClipWithUnderLayer = clip; });
}

bool ImgLayer::isAlphaMask() const { return m_LayerSynthFourCC == SYNTH_FOURCC_AMSK; }

void ImgLayer::BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                                 int height) const {
  std::shared_ptr<IImgLayer> under;
  // The link below is weak. Locking it keeps that layer alive for the call, and a bottom layer
  // passes null.
  if (m_IsClipWithUnderLayer) under = m_UnderLayer.lock();
  document_detail::ComposeLayerNode(*this, dst, dst_x, dst_y, src_x, src_y, width, height, under.get());
}

// ---- pixel operations (document coordinates, no clipping of their own)

void ImgLayer::SetPixel(int x, int y, const TskPixel32* px) {
  // With the layer's left edge at 100, document x 130 is image column 30. The other pixel
  // operations shift x and y the same way.
  m_LayerImage->SetPixel(x - m_LayerRect.left, y - m_LayerRect.top, px);
}

void ImgLayer::RectFillColor(int x, int y, int width, int height, const TskPixel32* colour) {
  m_LayerImage->RectFillColor(x - m_LayerRect.left, y - m_LayerRect.top, width, height, colour);
}

void ImgLayer::RectFillAlpha(int x, int y, int width, int height, unsigned char alpha) {
  m_LayerImage->RectFillAlpha(x - m_LayerRect.left, y - m_LayerRect.top, width, height, alpha);
}

// Only the destination is shifted by the layer's position; src_x and src_y stay in the coordinates
// of src.
void ImgLayer::ImgBltToLayer(int x, int y, int width, int height, const cv::Mat* src, int src_x, int src_y) {
  m_LayerImage->ImgBlt(x - m_LayerRect.left, y - m_LayerRect.top, width, height, src, src_x, src_y,
                       IPLEXT_RASTER_CODE_COPY);
}

void ImgLayer::Split(cv::Mat* blue, cv::Mat* green, cv::Mat* red, cv::Mat* alpha) const {
  m_LayerImage->Split(blue, green, red, alpha);
}

void ImgLayer::Merge(int x, int y, int width, int height, const cv::Mat* blue, const cv::Mat* green,
                     const cv::Mat* red, const cv::Mat* alpha) {
  m_LayerImage->Merge(x - m_LayerRect.left, y - m_LayerRect.top, width, height, blue, green, red, alpha);
}

bool ImgLayer::CopyImgLayer(std::shared_ptr<ImgLayer> dst) const {
  if (!dst) return true;
  // Init returns at once on a layer already set up, so such a destination keeps its own rectangle.
  dst->Init(&m_LayerRect);
  if (m_LayerImage && dst->m_LayerImage) m_LayerImage->Copy(dst->m_LayerImage);
  char name[256];
  // One of the 256 bytes is kept for the terminator, which string::copy does not write: a name of
  // 300 bytes is cut to 255.
  const size_t n = std::min<size_t>(m_Name.size(), 255);
  m_Name.copy(name, n);
  name[n] = '\0';
  dst->SetName(name);
  return true;
}

// ---- edit nodes

EditNode* ImgLayer::CreateEditNode(const RECT* rect) const {
  auto* node = new EditNode();
  if (m_LayerImage) {
    node->m_OverImg.InitToEqualSize(m_LayerImage, 8, 4);
    node->m_BackupImg.InitToEqualSize(m_LayerImage, 8, 4);
    node->m_BackupMarkImg.InitToEqualSize(m_LayerImage, 8, 1);
  }
  node->m_NodeRect = m_LayerRect;
  // A layer of (0,0)-(100,100) and a rect of (50,50)-(150,150) give (50,50)-(100,100).
  node->m_BltRect = rect ? document_detail::RectAnd(*rect, m_LayerRect) : m_LayerRect;
  node->m_SynthFourCC = SYNTH_FOURCC_NORM;
  node->m_IsFixed = false;
  return node;
}

// The node must be out of the queues by now, because UpdateEditNode reads through the queued
// pointer.
void ImgLayer::DestroyEditNode(EditNode* node) { delete node; }

// The rectangle moves only when UpdateEditNode reaches this entry, and the node is deleted there.
void ImgLayer::Nudgeplane(int dx, int dy) { PushAddEditNodeQueue(new MoveNode(dx, dy)); }

void ImgLayer::PushAddEditNodeQueue(IEditNode* node) { m_EditQueues->Push(node, EDIT_QUEUE_ADD); }

void ImgLayer::PushSubEditNodeQueue(IEditNode* node) { m_EditQueues->Push(node, EDIT_QUEUE_SUB); }
