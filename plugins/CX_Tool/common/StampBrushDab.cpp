#include "StampBrushDab.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <emmintrin.h>
#include <vector>

#include "canvex/DabFalloff.h"

namespace {

// trunc(v) kept inside [lo, hi]; far-away or NaN coordinates stay defined.
int TruncClamped(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

inline uint8_t BuildUp(uint8_t o, int v) {
  return static_cast<uint8_t>(255 - (((255 - o) * (255 - v)) >> 8));
}

// The pixel rule for n consecutive pixels: cov is indexed from the first, the
// texture row by image column.
void StampPixelsBGRA(uint8_t* px, const int* cov, const uint8_t* trow, int tmask, int x, int n, TskPixel32 c) {
  for (int i = 0; i < n; ++i, px += 4) {
    int v = cov[i];
    if (v == 0) continue;
    if (trow) v = ((v * trow[(x + i) & tmask]) >> 8) + 1;
    const uint8_t o = px[3];
    if (o == 0) {
      px[0] = c.b;
      px[1] = c.g;
      px[2] = c.r;
      px[3] = static_cast<uint8_t>(v);
    } else if (o == 255) {
      px[0] = c.b;
      px[1] = c.g;
      px[2] = c.r;
      px[3] = c.a;
    } else {
      px[3] = BuildUp(o, v);
    }
  }
}

void StampPixelsMask(uint8_t* px, const int* cov, const uint8_t* trow, int tmask, int x, int n) {
  for (int i = 0; i < n; ++i) {
    int v = cov[i];
    if (v == 0) continue;
    if (trow) v = ((v * trow[(x + i) & tmask]) >> 8) + 1;
    const uint8_t o = px[i];
    if (o == 0)
      px[i] = static_cast<uint8_t>(v);
    else if (o != 255)
      px[i] = BuildUp(o, v);
  }
}

// The pixel rule without a texture for four BGRA pixels at once.
struct PaintLanes {
  __m128i zero, k255, rgb_mask, colour_rgb, colour_a, colour;
  explicit PaintLanes(TskPixel32 c)
      : zero(_mm_setzero_si128()),
        k255(_mm_set1_epi32(255)),
        rgb_mask(_mm_set1_epi32(0x00FFFFFF)),
        colour_rgb(_mm_set1_epi32(c.b | (c.g << 8) | (c.r << 16))),
        colour_a(_mm_set1_epi32(c.a)),
        colour(_mm_or_si128(colour_rgb, _mm_slli_epi32(colour_a, 24))) {}
};

inline __m128i Select(__m128i m, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }

inline void StampFourBGRA(uint8_t* px, __m128i v, const PaintLanes& k) {
  __m128i* at = reinterpret_cast<__m128i*>(px);
  const __m128i p = _mm_loadu_si128(at);
  const __m128i skip = _mm_cmpeq_epi32(v, k.zero);
  const __m128i o = _mm_srli_epi32(p, 24);
  const __m128i empty = _mm_cmpeq_epi32(o, k.zero);
  const __m128i opaque = _mm_cmpeq_epi32(o, k.k255);
  // Groups whose touched pixels are all of one kind take that rule alone:
  // opaque (most of a stroke after its first dabs), empty, partly covered.
  if (_mm_movemask_epi8(_mm_or_si128(skip, opaque)) == 0xFFFF) {
    _mm_storeu_si128(at, Select(skip, p, k.colour));
    return;
  }
  if (_mm_movemask_epi8(_mm_or_si128(skip, empty)) == 0xFFFF) {
    _mm_storeu_si128(at, Select(skip, p, _mm_or_si128(k.colour_rgb, _mm_slli_epi32(v, 24))));
    return;
  }
  // (255 - o) * (255 - v) fits in the low 16 bits of each 32-bit lane.
  const __m128i rest = _mm_mullo_epi16(_mm_sub_epi32(k.k255, o), _mm_sub_epi32(k.k255, v));
  const __m128i built = _mm_slli_epi32(_mm_sub_epi32(k.k255, _mm_srli_epi32(rest, 8)), 24);
  const __m128i ends = _mm_or_si128(empty, opaque);
  if (_mm_movemask_epi8(_mm_andnot_si128(skip, ends)) == 0) {
    _mm_storeu_si128(at, Select(skip, p, _mm_or_si128(_mm_and_si128(p, k.rgb_mask), built)));
    return;
  }
  const __m128i a = Select(empty, _mm_slli_epi32(v, 24), Select(opaque, _mm_slli_epi32(k.colour_a, 24), built));
  const __m128i rgb = Select(ends, k.colour_rgb, _mm_and_si128(p, k.rgb_mask));
  _mm_storeu_si128(at, Select(skip, p, _mm_or_si128(rgb, a)));
}

inline bool AllZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }

}  // namespace

RECT StampBrushDab(CXEMBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample,
                   double opacity) {
  const RECT none{0, 0, 0, 0};
  const int ch = img.GetChannels();
  if (ch != 1 && ch != 4) return none;

  _BRUSH_CTRL c;
  brush.GetBrushCtrl(&c, &sample);
  if (!(c.radius > 0.0)) return none;
  double px, py;
  brush.GetPrevDrawPt(&px, &py);
  const double ddx = c.x - px, ddy = c.y - py;
  if (c.step * c.step > ddx * ddx + ddy * ddy) return none;
  brush.SetPrevDrawPt(c.x, c.y);

  const double r = c.radius;
  const double fade = std::min((1.0 - brush.GetHardnessFraction()) * r + 1.5, r);
  const double inner = r - fade;
  const double outer = r + 1.5;
  const int alpha = CXEMBrush::AlphaToByte(c.alpha * std::clamp(opacity, 0.0, 1.0));

  const int w = img.GetWidth(), h = img.GetHeight();
  RECT rc;
  rc.left = TruncClamped(c.x - r - 2, 0, w);
  rc.top = TruncClamped(c.y - r - 2, 0, h);
  rc.right = TruncClamped(c.x + r + 2, 0, w);
  rc.bottom = TruncClamped(c.y + r + 2, 0, h);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return none;

  const cv::Mat& tex = brush.GetTexture();
  const int tmask = tex.empty() ? 0 : tex.cols - 1;
  const uint8_t* const tex_data = tex.empty() ? nullptr : tex.data;
  const size_t tex_step = tex.empty() ? 0 : tex.step[0];
  const cxbrush::DabFalloff falloff(cxbrush::DabShape{c.x, c.y, inner, outer, alpha});
  const cxbrush::DabShape& shape = falloff.Shape();
  // Local copies of the lane constants stay in registers across the pixel stores.
  const cxbrush::DabLanes lanes = falloff.Lanes();
  const PaintLanes paint(colour);
  // dx² of the dab's columns and the blocks of the current block row (every
  // row of a dab hits the same few). The storage is kept across dabs, as a
  // stroke stamps thousands.
  thread_local std::vector<double> dx2;
  thread_local std::vector<cv::Mat*> blocks;
  // Groups of four start on the block grid (so never straddle two blocks),
  // up to three columns left of the dab's: dx² starts three columns early.
  const int dx2_left = rc.left - 3;
  dx2.resize(static_cast<size_t>(rc.right - dx2_left + 3));
  falloff.ColumnDx2(dx2_left, rc.right, dx2.data());
  const int bx_first = (rc.left + img.x0) >> TSK_BLOCK_SHIFT;
  blocks.assign(static_cast<size_t>(((rc.right - 1 + img.x0) >> TSK_BLOCK_SHIFT) - bx_first + 1), nullptr);
  int blocks_by = INT_MIN;
  const bool plain = ch == 4 && !tex_data;  // four pixels take the rule at once
  const __m128i lane_index = _mm_set_epi32(3, 2, 1, 0);
  // Locals, not members: pixel stores could alias them and force reloads.
  const int ox = img.x0, oy = img.y0;
  const double* const dx2_data = dx2.data();
  cv::Mat** const row_blocks = blocks.data();
  for (int y = rc.top; y < rc.bottom; ++y) {
    // Only the columns the dab can reach are visited.
    int x0, x1;
    double dy2_value;
    if (!falloff.Columns(y, rc.left, rc.right, &x0, &x1, &dy2_value)) continue;
    const __m128d dy2 = _mm_set1_pd(dy2_value);
    const uint8_t* trow = tex_data ? tex_data + static_cast<size_t>(y & tmask) * tex_step : nullptr;
    const int by = (y + oy) >> TSK_BLOCK_SHIFT;
    if (by != blocks_by) {
      std::fill(blocks.begin(), blocks.end(), nullptr);
      blocks_by = by;
    }
    const int brow = (y + oy) & TSK_BLOCK_MASK;
    // Row brow of the block holding image column x; null while the block is
    // absent unless `create`: a block is created only where a non-zero value
    // lands.
    auto block_row = [&](int x, bool create) -> uint8_t* {
      cv::Mat*& blk = row_blocks[((x + ox) >> TSK_BLOCK_SHIFT) - bx_first];
      if (!blk) blk = create ? img.CreateBlockFromPos(x, y) : img.GetBlockImgFromPos(x, y);
      return blk ? blk->data + brow * blk->step[0] : nullptr;
    };
    // Four pixels at a time, coverage and pixel rule together. The groups lie
    // on the block grid, so each lies in one block; lanes outside [x0, x1)
    // hold 0 and leave their pixels as they are.
    int x = x0 - ((x0 + ox) & 3);
    int block_end = x;  // the first column past the current block
    uint8_t* cur_row = nullptr;
    for (; x < x1; x += 4) {
      __m128i v = cxbrush::DabFalloffFour(shape, lanes, y, dy2, x, dx2_data + (x - dx2_left));
      if (x < x0 || x + 4 > x1)
        v = _mm_and_si128(v, _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(x1 - x), lane_index),
                                           _mm_cmpgt_epi32(lane_index, _mm_set1_epi32(x0 - x - 1))));
      const int in_block = (x + ox) & TSK_BLOCK_MASK;
      if (x >= block_end) {
        block_end = x + TSK_BLOCK_SIZE - in_block;
        cur_row = block_row(std::max(x, x0), false);
      }
      if (AllZero(v)) continue;
      if (!cur_row) cur_row = block_row(std::max(x, x0), true);
      uint8_t* px = cur_row + in_block * ch;
      if (plain) {
        StampFourBGRA(px, v, paint);
      } else {
        alignas(16) int cov[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cov), v);
        if (ch == 4)
          StampPixelsBGRA(px, cov, trow, tmask, x, 4, colour);
        else
          StampPixelsMask(px, cov, trow, tmask, x, 4);
      }
    }
  }
  return rc;
}
