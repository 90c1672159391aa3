#pragma once
// Walking rectangles of tiled and plain images in pieces that stay inside
// one block. Internal to the library.

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "BlockStore.h"
#include "tesselkit/IplImageExt.h"

namespace tesselkit_detail {

// A rectangle being clipped: offsets [lx, hx) x [ly, hy) of a w x h request.
struct Clip {
  int64_t lx, hx, ly, hy;
  Clip(int w, int h) : lx(0), hx(w), ly(0), hy(h) {}
  // Keeps the part whose pixels, starting at (x, y) of an image of the given
  // size, lie inside that image.
  void To(int64_t x, int64_t y, int64_t width, int64_t height) {
    lx = std::max(lx, -x);
    hx = std::min(hx, width - x);
    ly = std::max(ly, -y);
    hy = std::min(hy, height - y);
  }
  bool Empty() const { return lx >= hx || ly >= hy; }
  int W() const { return static_cast<int>(hx - lx); }
  int H() const { return static_cast<int>(hy - ly); }
  // Moves a start position by the clipped-off offset; the result lies inside
  // the image it was clipped to, so it fits an int.
  int X(int x) const { return static_cast<int>(x + lx); }
  int Y(int y) const { return static_cast<int>(y + ly); }
};

inline int RefWidth(const TskImageRef& r) { return r.plain() ? r.plain()->cols : r.tiled()->GetWidth(); }
inline int RefHeight(const TskImageRef& r) { return r.plain() ? r.plain()->rows : r.tiled()->GetHeight(); }
inline int RefChannels(const TskImageRef& r) {
  if (r.plain()) return r.plain()->depth() == CV_8U ? r.plain()->channels() : 0;
  return r.tiled() ? r.tiled()->GetChannels() : 0;
}
inline void ClipToRef(Clip& c, const TskImageRef& r, int x, int y) {
  if (!r.empty()) c.To(x, y, RefWidth(r), RefHeight(r));
}

// Calls fn(bx, by, ix, iy, ox, oy, rw, rh) for each piece of the rectangle
// (x, y, w, h), already inside the extent, that lies in one block: block
// (bx, by), in-block start (ix, iy), offset (ox, oy) from the rectangle's
// start, size rw x rh. Block rows top to bottom, columns left to right.
template <class Fn>
void ForEachBlockRun(int x0, int y0, int x, int y, int w, int h, Fn&& fn) {
  for (int oy = 0; oy < h;) {
    const int ay = y + oy + y0;
    const int iy = ay & TSK_BLOCK_MASK;
    const int rh = std::min(TSK_BLOCK_SIZE - iy, h - oy);
    for (int ox = 0; ox < w;) {
      const int ax = x + ox + x0;
      const int ix = ax & TSK_BLOCK_MASK;
      const int rw = std::min(TSK_BLOCK_SIZE - ix, w - ox);
      fn(ax >> TSK_BLOCK_SHIFT, ay >> TSK_BLOCK_SHIFT, ix, iy, ox, oy, rw, rh);
      ox += rw;
    }
    oy += rh;
  }
}

// Reads rows of a plain or tiled image. At(x, y, &n) returns the bytes of
// pixel (x, y) (inside the image) and shortens n to the pixels that follow
// contiguously; null when the block is absent (the pixels read 0).
class RowReader {
 public:
  explicit RowReader(const TskImageRef& r) : plain_(r.plain()), tiled_(r.tiled()) {
    if (tiled_) ch_ = tiled_->GetChannels();
  }
  const uint8_t* At(int x, int y, int* n) {
    if (plain_) return plain_->ptr<uint8_t>(y) + static_cast<size_t>(x) * plain_->channels();
    const int ax = x + tiled_->x0;
    const int ay = y + tiled_->y0;
    const int bx = ax >> TSK_BLOCK_SHIFT;
    const int by = ay >> TSK_BLOCK_SHIFT;
    if (!cached_ || bx != bx_ || by != by_) {
      block_ = tiled_->GetBlock(bx, by);
      bx_ = bx;
      by_ = by;
      cached_ = true;
    }
    const int ix = ax & TSK_BLOCK_MASK;
    *n = std::min(*n, TSK_BLOCK_SIZE - ix);
    if (!block_) return nullptr;
    return block_->ptr<uint8_t>(ay & TSK_BLOCK_MASK) + ix * ch_;
  }

 private:
  const cv::Mat* plain_;
  const IplImageExt* tiled_;
  int ch_ = 0;
  bool cached_ = false;
  int bx_ = 0, by_ = 0;
  const cv::Mat* block_ = nullptr;
};

// Whether any of the n bytes at p is non-zero; sixteen at a time, since a
// reader scans whole empty layers with it.
inline bool AnyNonZero(const uint8_t* p, int n) {
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return true;
  }
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF) return true;
  }
  for (; i < n; ++i)
    if (p[i]) return true;
  return false;
}

// Calls fn(dst, m, n, ox, oy) for each contiguous stretch of the rectangle
// (x, y, w, h) of img, already clipped to img and the mask: dst points at
// the stretch's first pixel, m at its mask bytes (null without a mask), ox,
// oy is its offset from the rectangle's start. Stretches whose mask block is
// absent are skipped. Creates the blocks it writes into, but none for a
// stretch whose mask bytes are all 0.
template <class Fn>
void ForEachDstStretch(IplImageExt& img, BlockStore& store, int x, int y, int w, int h, const TskImageRef& mask,
                       int mx, int my, Fn&& fn) {
  RowReader mr(mask);
  const int ch = img.GetChannels();
  ForEachBlockRun(img.x0, img.y0, x, y, w, h, [&](int bx, int by, int ix, int iy, int ox, int oy, int rw, int rh) {
    Block* blk = store.Find(bx, by);
    for (int r = 0; r < rh; ++r) {
      for (int i = 0; i < rw;) {
        int n = rw - i;
        const uint8_t* m = nullptr;
        if (!mask.empty()) {
          m = mr.At(mx + ox + i, my + oy + r, &n);
          if (!m || (!blk && !AnyNonZero(m, n))) {
            i += n;
            continue;
          }
        }
        if (!blk) blk = store.Create(bx, by, ch);
        fn(blk->img.ptr<uint8_t>(iy + r) + (ix + i) * ch, m, n, ox + i, oy + r);
        i += n;
      }
    }
  });
}

}  // namespace tesselkit_detail
