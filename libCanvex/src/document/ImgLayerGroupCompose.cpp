// Composing a group: its children into its image or, for a group that keeps
// no image, into one tile of the block grid at a time when it is read.
#include <emmintrin.h>

#include <algorithm>

#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgLayer.h"
#include "canvex/SynthFourCC.h"
#include "document/EditNodeBackup.h"
#include "document/LayerComposition.h"
#include "document/RectOps.h"

using namespace document_detail;
using cx::compositing::OverOpaque;

namespace {

// Calls fn(t) for each piece t of area cut along the 128-pixel block grid.
template <class Fn>
void ForEachGridTile(const RECT& area, Fn&& fn) {
  if (RectEmpty(area)) return;
  const int x0 = area.left & ~TSK_BLOCK_MASK, y0 = area.top & ~TSK_BLOCK_MASK;
  for (int ty = y0; ty < area.bottom; ty += TSK_BLOCK_SIZE) {
    for (int tx = x0; tx < area.right; tx += TSK_BLOCK_SIZE) {
      fn(RectAnd(RECT{tx, ty, tx + TSK_BLOCK_SIZE, ty + TSK_BLOCK_SIZE}, area));
    }
  }
}

IplImageExt NewTile() {
  IplImageExt tile;
  tile.Init(TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, 8, 4);
  return tile;
}

}  // namespace

void ImgLayerGroup::ComposeOnRead() {
  m_ComposeOnRead = true;
  delete m_LayerImage;
  m_LayerImage = nullptr;
}

void ImgLayerGroup::ComposeChildren(IplImageExt* dst, int x, int y, int src_x, int src_y, int w, int h) const {
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (c->IsVisible()) c->BltRectSynthPixel(dst, x, y, src_x, src_y, w, h);
  }
}

cv::Point ImgLayerGroup::ComposeTile(IplImageExt* tile, const RECT& t) const {
  const cv::Point at(t.left & TSK_BLOCK_MASK, t.top & TSK_BLOCK_MASK);
  ClearRect(tile, at.x, at.y, RectW(t), RectH(t));
  ComposeChildren(tile, at.x, at.y, t.left, t.top, RectW(t), RectH(t));
  return at;
}

const IImgLayer* ImgLayerGroup::SolePlainChild() const {
  const IImgLayer* sole = nullptr;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (!c->IsVisible() || c->m_LayerImage == nullptr) continue;  // paints nothing
    // An alpha-mask child at opacity 0 still masks the one below it: all of it.
    if (c->m_Opacity == 0.0 && CompositionCode(*c) != SYNTH_FOURCC_AMSK) continue;
    if (sole != nullptr) return nullptr;
    const bool clipped = c->GetLayerType() == LAYER_TYPE_NORMAL && static_cast<const ImgLayer&>(*c).IsClipWithUnderLayer();
    // An alpha-mask child masks the one below it: never the sole child then.
    if (CompositionCode(*c) != SYNTH_FOURCC_NORM || c->m_Opacity != 1.0 || clipped) return nullptr;
    sole = c.get();
  }
  return sole;
}

template <class Dst>
void ImgLayerGroup::LayComposed(Dst* dst, int dst_x, int dst_y, const RECT& in, IplImageExt* tile,
                                const IImgLayer* sole) const {
  if (sole != nullptr) {
    ComposeNodeImage(*this, sole->m_LayerImage, in.left - sole->m_LayerRect.left, in.top - sole->m_LayerRect.top,
                     dst, dst_x, dst_y, in.left, in.top, RectW(in), RectH(in));
    return;
  }
  const cv::Point at = ComposeTile(tile, in);
  ComposeNodeImage(*this, tile, at.x, at.y, dst, dst_x, dst_y, in.left, in.top, RectW(in), RectH(in));
}

const IImgLayer* ImgLayerGroup::OpaqueBaseChild() const {
  if (CompositionCode(*this) != SYNTH_FOURCC_NORM || m_Opacity != 1.0) return nullptr;
  const IImgLayer* bottom = nullptr;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (!c->IsVisible()) continue;
    // The plain image rows of the draw image take no clipping.
    if (c->GetLayerType() == LAYER_TYPE_NORMAL && static_cast<const ImgLayer&>(*c).IsClipWithUnderLayer()) {
      return nullptr;
    }
    if (bottom != nullptr || c->m_LayerImage == nullptr || c->m_Opacity == 0.0 ||
        CompositionCode(*c) == SYNTH_FOURCC_AMSK) {
      continue;
    }
    if (CompositionCode(*c) != SYNTH_FOURCC_NORM || c->m_Opacity != 1.0) return nullptr;
    std::shared_ptr<IImgLayer> over = c->m_OverLayer;
    if (over && over->IsVisible() && over->m_LayerImage != nullptr && CompositionCode(*over) == SYNTH_FOURCC_AMSK) {
      return nullptr;  // masked
    }
    bottom = c.get();
  }
  return bottom;
}

namespace {

// Whether the n BGRA pixels at px all have alpha 255.
bool RowOpaque(const uint8_t* px, int n) {
  const __m128i ones = _mm_set1_epi8(-1);
  int k = 0;
  // Sixteen pixels a step: the alpha bytes of the AND of them all must stay 255.
  __m128i acc = ones;
  for (; k + 16 <= n; k += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(px + 4 * k);
    acc = _mm_and_si128(acc, _mm_and_si128(_mm_and_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                           _mm_and_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3))));
  }
  for (; k + 4 <= n; k += 4) acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 4 * k)));
  if ((_mm_movemask_epi8(_mm_cmpeq_epi8(acc, ones)) & 0x8888) != 0x8888) return false;
  for (; k < n; ++k) {
    if (px[4 * k + 3] != 255) return false;
  }
  return true;
}

// Whether every pixel of the w x h rectangle at (x, y) of img has alpha 255,
// walked block by block (one look-up per block, its rows one after another).
bool OpaqueOver(const IplImageExt& img, int x, int y, int w, int h) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > img.GetWidth() || y + h > img.GetHeight()) return false;
  for (int j = y; j < y + h;) {
    const int row = (j + img.y0) & TSK_BLOCK_MASK;
    const int rows = std::min(y + h - j, TSK_BLOCK_SIZE - row);
    for (int i = x; i < x + w;) {
      const cv::Mat* blk = img.GetBlockImgFromPos(i, j);
      if (blk == nullptr) return false;
      const int bx = (i + img.x0) & TSK_BLOCK_MASK;
      const int n = std::min(x + w - i, TSK_BLOCK_SIZE - bx);
      const uint8_t* px = blk->data + static_cast<size_t>(row) * blk->step[0] + bx * 4;
      for (int r = 0; r < rows; ++r, px += blk->step[0]) {
        if (!RowOpaque(px, n)) return false;
      }
      i += n;
    }
    j += rows;
  }
  return true;
}

}  // namespace

void ImgLayerGroup::BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                                      int height) const {
  if (!m_ComposeOnRead) {
    IImgLayer::BltRectSynthPixel(dst, dst_x, dst_y, src_x, src_y, width, height);
    return;
  }
  IplImageExt tile = NewTile();
  ForEachGridTile(RectAnd(RECT{src_x, src_y, src_x + width, src_y + height}, m_LayerRect), [&](const RECT& t) {
    const cv::Point at = ComposeTile(&tile, t);
    ComposeNodeImage(*this, &tile, at.x, at.y, dst, dst_x + t.left - src_x, dst_y + t.top - src_y, t.left, t.top,
                     RectW(t), RectH(t), nullptr);
  });
}

void ImgLayerGroup::BltRectSynthPixel(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                                      int height) const {
  if (!m_ComposeOnRead) {
    IImgLayer::BltRectSynthPixel(dst, dst_x, dst_y, src_x, src_y, width, height);
    return;
  }
  IplImageExt tile = NewTile();
  const IImgLayer* sole = SolePlainChild();
  ForEachGridTile(RectAnd(RECT{src_x, src_y, src_x + width, src_y + height}, m_LayerRect), [&](const RECT& t) {
    LayComposed(dst, dst_x + t.left - src_x, dst_y + t.top - src_y, t, &tile, sole);
  });
}

bool ImgLayerGroup::LayComposedOverChecker(cv::Mat* draw, const RECT& in, IplImageExt* tile, const IImgLayer* sole,
                                           const CheckerPattern& backdrop) const {
  if (sole != nullptr) {
    return ComposeNodeImageOverChecker(*this, sole->m_LayerImage, in.left - sole->m_LayerRect.left,
                                       in.top - sole->m_LayerRect.top, draw, in.left, in.top, RectW(in), RectH(in),
                                       backdrop);
  }
  const cv::Point at = ComposeTile(tile, in);
  return ComposeNodeImageOverChecker(*this, tile, at.x, at.y, draw, in.left, in.top, RectW(in), RectH(in), backdrop);
}

void ImgLayerGroup::DrawOnto(cv::Mat* draw, const RECT& area, const CheckerPattern& backdrop) const {
  auto checker = [&](const RECT& t) { CheckerImageRect(draw, backdrop.c1, backdrop.c2, backdrop.cell, &t); };
  if (!m_ComposeOnRead) {
    checker(area);
    BltRectSynthPixel(draw, area.left, area.top, area.left, area.top, RectW(area), RectH(area));
    return;
  }
  IplImageExt tile = NewTile();
  const IImgLayer* sole = SolePlainChild();
  const IImgLayer* base = sole == nullptr ? OpaqueBaseChild() : nullptr;
  const bool over_checker = LaysOverChecker(*this, draw);
  const IImgLayer* over_base = SoleLayerOverBase(base);
  ForEachGridTile(area, [&](const RECT& t) {
    const RECT in = RectAnd(t, m_LayerRect);
    const bool inside = RectW(in) == RectW(t) && RectH(in) == RectH(t);
    // One layer over the base: laid in one pass, the base's opacity seen on
    // the way; where it is not opaque the tile goes over the pattern below.
    OverOpaque over = OverOpaque::kNotLaid;
    if (over_base != nullptr && inside) {
      over = ComposeLayerOverOpaque(*over_base, *base, draw, in.left, in.top, RectW(in), RectH(in));
      if (over == OverOpaque::kLaid) return;
    }
    if (base != nullptr && over == OverOpaque::kNotLaid && !RectEmpty(in) &&
        OpaqueOver(*base->m_LayerImage, in.left - base->m_LayerRect.left, in.top - base->m_LayerRect.top, RectW(in),
                   RectH(in))) {
      if (!inside) checker(t);
      ComposeChildrenOnto(draw, in);
      return;
    }
    // The composite laid over the pattern in one pass where the tile lies
    // inside the group; else the pattern first and the composite over it.
    if (over_checker && inside && LayComposedOverChecker(draw, in, &tile, sole, backdrop)) return;
    checker(t);
    if (!RectEmpty(in)) LayComposed(draw, in.left, in.top, in, &tile, sole);
  });
}

const IImgLayer* ImgLayerGroup::SoleLayerOverBase(const IImgLayer* base) const {
  if (base == nullptr) return nullptr;
  const IImgLayer* sole = nullptr;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (c.get() == base || !c->IsVisible() || c->m_LayerImage == nullptr || c->m_Opacity == 0.0 ||
        CompositionCode(*c) == SYNTH_FOURCC_AMSK) {
      continue;  // paints nothing of its own
    }
    if (sole != nullptr || c->GetLayerType() != LAYER_TYPE_NORMAL) return nullptr;
    sole = c.get();
  }
  return sole;
}

void ImgLayerGroup::ComposeChildrenOnto(cv::Mat* draw, const RECT& in) const {
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (c->IsVisible()) c->BltRectSynthPixel(draw, in.left, in.top, in.left, in.top, RectW(in), RectH(in));
  }
}
