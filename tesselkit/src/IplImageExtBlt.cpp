// Copies between IplImageExt and plain or tiled images.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "BlockMemory.h"
#include "BlockStore.h"
#include "TileWalk.h"
#include "tesselkit/IplImageExt.h"

using tesselkit_detail::Block;
using tesselkit_detail::Clip;
using tesselkit_detail::RowReader;

namespace {

constexpr uint8_t kZero[4] = {0, 0, 0, 0};

// Copies n pixels of ch bytes from s (null: zeros) to d where m (null: all)
// is non-zero.
inline void CopyPixels(uint8_t* d, const uint8_t* s, const uint8_t* m, int n, int ch) {
  if (!m) {
    if (s) std::memcpy(d, s, static_cast<size_t>(n) * ch);
    else std::memset(d, 0, static_cast<size_t>(n) * ch);
    return;
  }
  if (ch == 4) {
    // Four pixels at a time: each mask byte widened to a 32-bit select.
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t m4;
      std::memcpy(&m4, m + i, 4);
      if (m4 == 0) continue;
      __m128i sel = _mm_cvtsi32_si128(static_cast<int>(m4));
      sel = _mm_unpacklo_epi8(sel, sel);
      sel = _mm_unpacklo_epi16(sel, sel);
      sel = _mm_cmpeq_epi32(sel, zero);  // all ones where the mask is 0
      __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
      const __m128i keep = _mm_and_si128(sel, _mm_loadu_si128(dp));
      const __m128i put = s ? _mm_andnot_si128(sel, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4))) : zero;
      _mm_storeu_si128(dp, _mm_or_si128(keep, put));
    }
    for (; i < n; ++i)
      if (m[i]) std::memcpy(d + i * 4, s ? s + i * 4 : kZero, 4);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!m[i]) continue;
    for (int k = 0; k < ch; ++k) d[i * ch + k] = s ? s[i * ch + k] : 0;
  }
}

bool IsPlane(const cv::Mat* p) { return p == nullptr || p->type() == CV_8UC1; }

void ClipToPlane(Clip& c, const cv::Mat* p) {
  if (p) c.To(0, 0, p->cols, p->rows);
}

// Splits n BGRA pixels into four planes (every one present), sixteen pixels
// at a time: three rounds of byte interleaving gather each channel's bytes
// in order (b0 b1 ... b7 g0 ... g7 per register), a fourth joins the halves.
void SplitRow(const uint8_t* s, int n, uint8_t* b, uint8_t* g, uint8_t* r, uint8_t* a) {
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    auto load = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (j + 4 * k) * 4)); };
    const __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3);
    const __m128i t0 = _mm_unpacklo_epi8(v0, v1), t1 = _mm_unpackhi_epi8(v0, v1);
    const __m128i t2 = _mm_unpacklo_epi8(v2, v3), t3 = _mm_unpackhi_epi8(v2, v3);
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi8(t2, t3), u3 = _mm_unpackhi_epi8(t2, t3);
    const __m128i w0 = _mm_unpacklo_epi8(u0, u1), w1 = _mm_unpackhi_epi8(u0, u1);  // pixels 0-7
    const __m128i w2 = _mm_unpacklo_epi8(u2, u3), w3 = _mm_unpackhi_epi8(u2, u3);  // pixels 8-15
    auto store = [j](uint8_t* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), v); };
    store(b, _mm_unpacklo_epi64(w0, w2));
    store(g, _mm_unpackhi_epi64(w0, w2));
    store(r, _mm_unpacklo_epi64(w1, w3));
    store(a, _mm_unpackhi_epi64(w1, w3));
  }
  for (; j < n; ++j) {
    b[j] = s[j * 4];
    g[j] = s[j * 4 + 1];
    r[j] = s[j * 4 + 2];
    a[j] = s[j * 4 + 3];
  }
}

// Interleaves n pixels of four planes (every one present) into BGRA, sixteen
// at a time: byte pairs (B, G) and (R, A), then the pairs into pixels.
void MergeRow(uint8_t* d, int n, const uint8_t* b, const uint8_t* g, const uint8_t* r, const uint8_t* a) {
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    auto load = [j](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)); };
    const __m128i vb = load(b), vg = load(g), vr = load(r), va = load(a);
    const __m128i bg_lo = _mm_unpacklo_epi8(vb, vg), bg_hi = _mm_unpackhi_epi8(vb, vg);
    const __m128i ra_lo = _mm_unpacklo_epi8(vr, va), ra_hi = _mm_unpackhi_epi8(vr, va);
    __m128i* o = reinterpret_cast<__m128i*>(d + j * 4);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
  }
  for (; j < n; ++j) {
    d[j * 4] = b[j];
    d[j * 4 + 1] = g[j];
    d[j * 4 + 2] = r[j];
    d[j * 4 + 3] = a[j];
  }
}

}  // namespace

bool IplImageExt::ImgBlt(int x, int y, int w, int h, TskImageRef src, int sx, int sy, int code, TskImageRef mask,
                         int mx, int my) {
  if (code != IPLEXT_RASTER_CODE_COPY && code != IPLEXT_RASTER_CODE_MASK_COPY) return false;
  if (!IsInit() || src.empty() || tesselkit_detail::RefChannels(src) != channels_) return false;
  if (!mask.empty() && tesselkit_detail::RefChannels(mask) != 1) return false;
  if (w <= 0 || h <= 0) return true;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  tesselkit_detail::ClipToRef(c, src, sx, sy);
  tesselkit_detail::ClipToRef(c, mask, mx, my);
  if (c.Empty()) return true;
  x = c.X(x), y = c.Y(y), sx = c.X(sx), sy = c.Y(sy), mx = c.X(mx), my = c.Y(my);
  if (src.tiled() == this) {
    // A copy within the image may overlap itself: read the source first.
    cv::Mat staged(c.H(), c.W(), CV_8UC(channels_));
    GetRangeIplImage(&staged, 0, 0, c.W(), c.H(), sx, sy);
    return ImgBlt(x, y, c.W(), c.H(), &staged, 0, 0, code, mask, mx, my);
  }
  const int ch = channels_;
  RowReader sr(src), mr(mask);
  tesselkit_detail::ForEachBlockRun(x0, y0, x, y, c.W(), c.H(),
                                    [&](int bx, int by, int ix, int iy, int ox, int oy, int rw, int rh) {
    Block* blk = store_->Find(bx, by);
    if (!blk && src.plain() && mask.empty() && rw == TSK_BLOCK_SIZE && rh == TSK_BLOCK_SIZE) {
      // A new block a plain picture covers wholly (every row of it, as an
      // opened picture's inner blocks are): filled before it is published,
      // with no zero pass first. A block the run covers in part is made
      // zeroed below, so what lies outside the picture reads 0.
      cv::Mat fresh = tesselkit_detail::NewUnclearedBlock(ch);
      for (int r = 0; r < rh; ++r) {
        int n = rw;
        std::memcpy(fresh.ptr<uint8_t>(r), sr.At(sx + ox, sy + oy + r, &n), static_cast<size_t>(rw) * ch);
      }
      store_->Adopt(bx, by, std::move(fresh));
      return;
    }
    for (int r = 0; r < rh; ++r) {
      for (int i = 0; i < rw;) {
        int n = rw - i;
        const uint8_t* s = sr.At(sx + ox + i, sy + oy + r, &n);
        const uint8_t* m = nullptr;
        if (!mask.empty()) {
          m = mr.At(mx + ox + i, my + oy + r, &n);
          if (!m) {  // absent mask block: nothing selected
            i += n;
            continue;
          }
        }
        if (!blk) {
          // Zeros onto an absent block change nothing.
          if (!s || (m && !tesselkit_detail::AnyNonZero(m, n))) {
            i += n;
            continue;
          }
          blk = store_->Create(bx, by, ch);
        }
        CopyPixels(blk->img.ptr<uint8_t>(iy + r) + (ix + i) * ch, s, m, n, ch);
        i += n;
      }
    }
  });
  return true;
}

bool IplImageExt::GetRangeIplImage(cv::Mat* dst, int dx, int dy, int w, int h, int sx, int sy,
                                   TskImageRef mask) const {
  if (dst == nullptr || !IsInit() || dst->depth() != CV_8U || dst->channels() != channels_) return false;
  if (!mask.empty() && tesselkit_detail::RefChannels(mask) != 1) return false;
  if (w <= 0 || h <= 0) return true;
  Clip c(w, h);
  c.To(dx, dy, dst->cols, dst->rows);
  c.To(sx, sy, GetWidth(), GetHeight());
  tesselkit_detail::ClipToRef(c, mask, dx, dy);
  if (c.Empty()) return true;
  dx = c.X(dx), dy = c.Y(dy), sx = c.X(sx), sy = c.Y(sy);
  const int ch = channels_;
  RowReader sr(TskImageRef(this)), mr(mask);
  for (int r = 0; r < c.H(); ++r) {
    uint8_t* drow = dst->ptr<uint8_t>(dy + r) + static_cast<size_t>(dx) * ch;
    for (int i = 0; i < c.W();) {
      int n = c.W() - i;
      const uint8_t* s = sr.At(sx + i, sy + r, &n);
      const uint8_t* m = nullptr;
      if (!mask.empty()) {
        m = mr.At(dx + i, dy + r, &n);
        if (!m) {
          i += n;
          continue;
        }
      }
      CopyPixels(drow + i * ch, s, m, n, ch);
      i += n;
    }
  }
  return true;
}

bool IplImageExt::Split(int x, int y, int w, int h, cv::Mat* blue, cv::Mat* green, cv::Mat* red,
                        cv::Mat* alpha) const {
  if (channels_ != 4 || !IsPlane(blue) || !IsPlane(green) || !IsPlane(red) || !IsPlane(alpha)) return false;
  if (w <= 0 || h <= 0) return true;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  ClipToPlane(c, blue), ClipToPlane(c, green), ClipToPlane(c, red), ClipToPlane(c, alpha);
  // Planes are addressed from the requested start, so clip offsets only.
  if (c.Empty()) return true;
  cv::Mat* planes[4] = {blue, green, red, alpha};
  const bool all = blue && green && red && alpha;
  RowReader sr(TskImageRef(this));
  for (int r = 0; r < c.H(); ++r) {
    const int py = static_cast<int>(c.ly) + r;
    for (int i = 0; i < c.W();) {
      int n = c.W() - i;
      const uint8_t* s = sr.At(c.X(x) + i, c.Y(y) + r, &n);
      const int px = static_cast<int>(c.lx) + i;
      if (all && s) {
        SplitRow(s, n, blue->ptr<uint8_t>(py) + px, green->ptr<uint8_t>(py) + px, red->ptr<uint8_t>(py) + px,
                 alpha->ptr<uint8_t>(py) + px);
        i += n;
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        if (!planes[k]) continue;
        uint8_t* d = planes[k]->ptr<uint8_t>(py) + px;
        if (!s) {
          std::memset(d, 0, n);
        } else {
          for (int j = 0; j < n; ++j) d[j] = s[j * 4 + k];
        }
      }
      i += n;
    }
  }
  return true;
}

bool IplImageExt::Merge(int x, int y, int w, int h, const cv::Mat* blue, const cv::Mat* green, const cv::Mat* red,
                        const cv::Mat* alpha) {
  if (channels_ != 4 || !IsPlane(blue) || !IsPlane(green) || !IsPlane(red) || !IsPlane(alpha)) return false;
  if (w <= 0 || h <= 0) return true;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  ClipToPlane(c, blue), ClipToPlane(c, green), ClipToPlane(c, red), ClipToPlane(c, alpha);
  if (c.Empty()) return true;
  const cv::Mat* planes[4] = {blue, green, red, alpha};
  const int plx = static_cast<int>(c.lx), ply = static_cast<int>(c.ly);
  // Whether the planes hold a non-zero byte in the run's rectangle: a run of
  // zeros over an absent block makes no block (it would read the same).
  // Alpha is looked at first: a block that holds paint says so there at once.
  auto any_non_zero = [&](int ox, int oy, int rw, int rh) {
    for (const cv::Mat* p : {alpha, red, green, blue}) {
      if (!p) continue;
      for (int r = 0; r < rh; ++r)
        if (tesselkit_detail::AnyNonZero(p->ptr<uint8_t>(ply + oy + r) + plx + ox, rw)) return true;
    }
    return false;
  };
  const bool all = blue && green && red && alpha;
  auto merge_rows = [&](uint8_t* d, size_t step, int n, int rows, int ox, int oy) {
    for (int r = 0; r < rows; ++r, d += step) {
      const int px = plx + ox, py = ply + oy + r;
      if (all) {
        MergeRow(d, n, blue->ptr<uint8_t>(py) + px, green->ptr<uint8_t>(py) + px, red->ptr<uint8_t>(py) + px,
                 alpha->ptr<uint8_t>(py) + px);
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        if (!planes[k]) continue;
        const uint8_t* s = planes[k]->ptr<uint8_t>(py) + px;
        for (int j = 0; j < n; ++j) d[j * 4 + k] = s[j];
      }
    }
  };
  tesselkit_detail::ForEachBlockRun(x0, y0, c.X(x), c.Y(y), c.W(), c.H(),
                                    [&](int bx, int by, int ix, int iy, int ox, int oy, int rw, int rh) {
    Block* blk = store_->Find(bx, by);
    if (!blk && !any_non_zero(ox, oy, rw, rh)) return;
    if (!blk && all && rw == TSK_BLOCK_SIZE && rh == TSK_BLOCK_SIZE) {
      // A new block the planes cover wholly: filled from them before it is
      // published, with no zero pass first.
      cv::Mat fresh = tesselkit_detail::NewUnclearedBlock(4);
      merge_rows(fresh.data, fresh.step[0], rw, rh, ox, oy);
      store_->Adopt(bx, by, std::move(fresh));
      return;
    }
    if (!blk) blk = store_->Create(bx, by, 4);
    merge_rows(blk->img.ptr<uint8_t>(iy) + ix * 4, blk->img.step[0], rw, rh, ox, oy);
  });
  return true;
}
