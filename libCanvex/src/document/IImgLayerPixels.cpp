// Pixel access, composition and growth of a layer (document coordinates).
#include "canvex/IImgLayer.h"

#include "canvex/ImgFile.h"
#include "document/LayerComposition.h"
#include "tesselkit/TskRect.h"

void IImgLayer::GetPixel(int x, int y, TskPixel32* out) const {
  if (!m_LayerImage) return;
  if (x < m_LayerRect.left || x >= m_LayerRect.right || y < m_LayerRect.top || y >= m_LayerRect.bottom) return;
  m_LayerImage->GetPixel(x - m_LayerRect.left, y - m_LayerRect.top, out);
}

RECT IImgLayer::GetStoredRect(const RECT& canvas) const {
  const cv::Rect held = m_LayerImage ? m_LayerImage->GetBlockBounds() : cv::Rect();
  RECT part;
  if (!held.empty()) {
    // The image's pixel (0, 0) lies at the rectangle's corner.
    const RECT blocks{m_LayerRect.left + held.x, m_LayerRect.top + held.y, m_LayerRect.left + held.x + held.width,
                      m_LayerRect.top + held.y + held.height};
    AndRect(&m_LayerRect, &blocks, &part);
    if (!IsEmptyRect(&part)) return part;
  }
  AndRect(&m_LayerRect, &canvas, &part);
  return IsEmptyRect(&part) ? RECT{0, 0, 0, 0} : part;
}

void IImgLayer::CopyLayerImage(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int width, int height,
                               const cv::Mat* mask) const {
  if (!m_LayerImage || !dst) return;
  m_LayerImage->GetRangeIplImage(dst, dst_x, dst_y, width, height, src_x - m_LayerRect.left,
                                 src_y - m_LayerRect.top, mask);
}

void IImgLayer::CopyLayerImage(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                               int height, const cv::Mat* mask, int mask_x, int mask_y) const {
  if (!m_LayerImage || !dst) return;
  dst->ImgBlt(dst_x, dst_y, width, height, m_LayerImage, src_x - m_LayerRect.left, src_y - m_LayerRect.top,
              IPLEXT_RASTER_CODE_COPY, mask, mask_x, mask_y);
}

void IImgLayer::BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                                  int height) const {
  document_detail::ComposeLayerNode(*this, dst, dst_x, dst_y, src_x, src_y, width, height, nullptr);
}

void IImgLayer::BltRectSynthPixel(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                                  int height) const {
  document_detail::ComposeLayerNode(*this, dst, dst_x, dst_y, src_x, src_y, width, height);
}

void IImgLayer::ShrinkLayer(const RECT& rect) {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  // A group that composes when read has no image, only its rectangle.
  if (!m_Inited || rect.right < rect.left || rect.bottom < rect.top) return;
  const ImgFile::CycleHold cycle(file.get());  // the image is replaced: no cycle may read it meanwhile
  IplImageExt* kept = nullptr;
  if (m_LayerImage) {
    kept = new IplImageExt();
    kept->Init(rect.right - rect.left, rect.bottom - rect.top, 8, m_LayerImage->GetChannels());
    kept->ImgBlt(0, 0, kept->GetWidth(), kept->GetHeight(), m_LayerImage, rect.left - m_LayerRect.left,
                 rect.top - m_LayerRect.top, IPLEXT_RASTER_CODE_COPY);
  }
  IplImageExt* old = nullptr;
  UnderTreeLock([&] {
    old = m_LayerImage;
    m_LayerImage = kept;
    m_LayerRect = rect;
  });
  delete old;
}

void IImgLayer::ApplyQueued() {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  if (!file) return;
  // A private cycle of this layer: no document cycle may run meanwhile, and
  // the tree is held as a document cycle holds it (a move changes the layer
  // rectangle its readers take under the tree lock).
  const ImgFile::CycleHold cycle(file.get());
  const ImgFileResourceLock tree(*file, IMGFILE_LOCK_LAYER);
  LockUpdateData();
  UpdateRegion scratch;
  UpdateBlocks(nullptr, &scratch);
  ClearUpdateData();
  UnlockUpdateData();
}

void IImgLayer::ExtendLayer() {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  if (!file || !m_Inited) return;  // a group that composes when read grows its rectangle only
  const ImgFile::CycleHold cycle(file.get());
  ApplyQueued();

  const RECT old = m_LayerRect;
  RECT grown = old;  // published under the tree lock, where listeners read it
  unsigned sides = 0;
  if (old.left > 0) {
    sides |= IplImageExt::EXTEND_LEFT;
    grown.left = 0;
  }
  if (old.top > 0) {
    sides |= IplImageExt::EXTEND_TOP;
    grown.top = 0;
  }
  if (sides && m_LayerImage) {
    m_LayerImage->ExtendImage(old.left > 0 ? old.left : 0, old.top > 0 ? old.top : 0, sides);
  }

  const cv::Size canvas = file->GetImgSize();
  sides = 0;
  const int grow_x = canvas.width - old.right;
  const int grow_y = canvas.height - old.bottom;
  if (grow_x > 0) {
    sides |= IplImageExt::EXTEND_RIGHT;
    grown.right = canvas.width;
  }
  if (grow_y > 0) {
    sides |= IplImageExt::EXTEND_BOTTOM;
    grown.bottom = canvas.height;
  }
  if (sides && m_LayerImage) m_LayerImage->ExtendImage(grow_x > 0 ? grow_x : 0, grow_y > 0 ? grow_y : 0, sides);
  UnderTreeLock([&] { m_LayerRect = grown; });
}
