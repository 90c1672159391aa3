#include "StampBrushDab.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <emmintrin.h>
#include <vector>

#include "StampPairRun.h"
#include "canvex/DabFalloff.h"
#include "canvex/VectorLevel.h"

namespace {

// trunc(v) kept inside [lo, hi]; far-away or NaN coordinates stay defined.
int TruncClamped(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

// The colour the pixel rule lays: the dab's coverage alone sets the alpha. A
// translucent colour's own alpha, laid on the pixels a stroke had already
// covered fully, took them down again, so each further dab flipped them
// between opaque and that alpha: a mottled stroke. The stroke's limit lays
// that alpha over the whole stroke instead.
inline TskPixel32 StrokeColour(TskPixel32 c) {
  c.a = 255;
  return c;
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
  __m128i zero, k255, k255_16, rgb_mask, colour_rgb, colour_a, colour;
  explicit PaintLanes(TskPixel32 c)
      : zero(_mm_setzero_si128()),
        k255(_mm_set1_epi32(255)),
        k255_16(_mm_set1_epi16(255)),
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

// The pixel rule without a texture for the same four columns of two rows:
// the tests and the build-up arithmetic run once for eight pixels, in 16-bit
// lanes (coverages and alphas are bytes).
inline void StampEightBGRA(uint8_t* pa, uint8_t* pb, __m128i va, __m128i vb, const PaintLanes& k) {
  __m128i* at_a = reinterpret_cast<__m128i*>(pa);
  __m128i* at_b = reinterpret_cast<__m128i*>(pb);
  const __m128i a = _mm_loadu_si128(at_a), b = _mm_loadu_si128(at_b);
  const __m128i skip_a = _mm_cmpeq_epi32(va, k.zero), skip_b = _mm_cmpeq_epi32(vb, k.zero);
  const __m128i v = _mm_packs_epi32(va, vb);
  const __m128i o = _mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24));
  const __m128i skip = _mm_packs_epi32(skip_a, skip_b);
  const __m128i empty = _mm_cmpeq_epi16(o, k.zero);
  const __m128i opaque = _mm_cmpeq_epi16(o, k.k255_16);
  if (_mm_movemask_epi8(_mm_or_si128(skip, opaque)) == 0xFFFF) {
    _mm_storeu_si128(at_a, Select(skip_a, a, k.colour));
    _mm_storeu_si128(at_b, Select(skip_b, b, k.colour));
    return;
  }
  if (_mm_movemask_epi8(_mm_or_si128(skip, empty)) == 0xFFFF) {
    _mm_storeu_si128(at_a, Select(skip_a, a, _mm_or_si128(k.colour_rgb, _mm_slli_epi32(va, 24))));
    _mm_storeu_si128(at_b, Select(skip_b, b, _mm_or_si128(k.colour_rgb, _mm_slli_epi32(vb, 24))));
    return;
  }
  if (_mm_movemask_epi8(_mm_andnot_si128(skip, _mm_or_si128(empty, opaque))) == 0) {
    // (255 - o) * (255 - v) fits in an unsigned 16-bit lane.
    const __m128i rest = _mm_mullo_epi16(_mm_sub_epi16(k.k255_16, o), _mm_sub_epi16(k.k255_16, v));
    const __m128i built = _mm_sub_epi16(k.k255_16, _mm_srli_epi16(rest, 8));
    const __m128i built_a = _mm_slli_epi32(_mm_unpacklo_epi16(built, k.zero), 24);
    const __m128i built_b = _mm_slli_epi32(_mm_unpackhi_epi16(built, k.zero), 24);
    _mm_storeu_si128(at_a, Select(skip_a, a, _mm_or_si128(_mm_and_si128(a, k.rgb_mask), built_a)));
    _mm_storeu_si128(at_b, Select(skip_b, b, _mm_or_si128(_mm_and_si128(b, k.rgb_mask), built_b)));
    return;
  }
  StampFourBGRA(pa, va, k);
  StampFourBGRA(pb, vb, k);
}

inline bool AllZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }

}  // namespace

RECT StampBrushDab(CXEMBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample,
                   double opacity) {
  const RECT none{0, 0, 0, 0};
  const int ch = img.GetChannels();
  if (ch != 1 && ch != 4) return none;
  colour = StrokeColour(colour);

  _BRUSH_CTRL c;
  brush.GetBrushCtrl(&c, &sample);
  if (!(c.radius > 0.0)) return none;
  if (brush.IsNearerThanStep(c)) return none;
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
  // dx² of the dab's columns and the blocks of the current block row (every
  // row of a dab hits the same few). The storage is kept across dabs, as a
  // stroke stamps thousands.
  thread_local std::vector<double> dx2;
  thread_local std::vector<cv::Mat*> blocks;
  // A group of four may reach up to three columns left of the dab's
  // rectangle and up to three past it. Those columns get a dx² beyond the
  // outer radius, so their lanes come out 0 and a dab clipped by the image
  // edge leaves the pixels past it alone.
  const int dx2_left = rc.left - 3;
  dx2.resize(static_cast<size_t>(rc.right - dx2_left + 3));
  falloff.ColumnDx2(rc.left, rc.right, dx2.data() + 3);
  std::fill_n(dx2.begin(), 3, dx2.back());
  const int bx_first = (rc.left + img.x0) >> TSK_BLOCK_SHIFT;
  blocks.assign(static_cast<size_t>(((rc.right - 1 + img.x0) >> TSK_BLOCK_SHIFT) - bx_first + 1), nullptr);
  int blocks_by = INT_MIN;
  // Locals, not members: pixel stores could alias them and force reloads.
  const int ox = img.x0, oy = img.y0;
  const double* const dx2_data = dx2.data();
  cv::Mat** const row_blocks = blocks.data();
  const __m128i lane_index = _mm_set_epi32(3, 2, 1, 0);
  // Each row's columns, found for all rows first: the rows' square roots
  // are independent and overlap, where row by row each would wait for the
  // pixels of the row before.
  thread_local std::vector<cxbrush::DabRowSpan> spans;
  spans.resize(static_cast<size_t>(rc.bottom - rc.top));
  falloff.RowSpans(rc.top, rc.bottom, rc.left, rc.right, spans.data());
  const cxbrush::DabRowSpan* const row_spans = spans.data();
  // Row pairs of the plain BGRA rule take eight pixels a step where the
  // processor has AVX2.
  const bool wide_pairs = ch == 4 && !tex_data && UseAvx2Kernels();
  PairLanes pair_lanes;
  if (wide_pairs) PreparePairRuns(lanes, colour, &pair_lanes);
  PairRun pair_run{nullptr, 0, 0, 0, dx2_data, dx2_left, 0, 0, &shape, &pair_lanes};
  // Runs in blocks that exist wait here and are stamped in one call: each
  // pixel is written by one group of one run, so the order does not matter.
  constexpr int kMaxSpans = 64;
  PairSpan pair_spans[kMaxSpans];
  int pair_span_count = 0;
  auto flush_pair_spans = [&] {
    if (pair_span_count > 0) StampPairSpansAvx2(pair_run, pair_spans, pair_span_count);
    pair_span_count = 0;
  };

  // Walks the dab's groups of four, coverage and pixel rule together:
  // stamp(px, step, va, vb, x, y, pair) gets the group's first pixel in row
  // y, the row step, its four coverages va and, when `pair`, those of the
  // same columns in row y + 1 (vb), at least one non-zero, and its image
  // column. Rows are taken two at a time
  // where both lie in one block row: the two rows' groups are independent
  // work side by side, and the row set-up is shared.
  auto for_each_group = [&](auto stamp) {
    for (int y = rc.top; y < rc.bottom;) {
      const int brow = (y + oy) & TSK_BLOCK_MASK;
      const bool pair = y + 1 < rc.bottom && brow != TSK_BLOCK_MASK;
      // Only the columns the dab can reach are visited; a row that misses
      // the dab beside one that does gives 0 in every lane.
      const cxbrush::DabRowSpan& sa = row_spans[y - rc.top];
      const cxbrush::DabRowSpan& sb = pair ? row_spans[y + 1 - rc.top] : cxbrush::DabRowSpan{0, 0, 0};
      const bool has_a = sa.first < sa.last, has_b = sb.first < sb.last;
      const int ya = y;
      y += pair ? 2 : 1;
      if (!has_a && !has_b) continue;
      const int x0 = !has_a ? sb.first : !has_b ? sa.first : std::min(sa.first, sb.first);
      const int x1 = !has_a ? sb.last : !has_b ? sa.last : std::max(sa.last, sb.last);
      const __m128d dya = _mm_set1_pd(sa.dy2), dyb = _mm_set1_pd(sb.dy2);
      const int by = (ya + oy) >> TSK_BLOCK_SHIFT;
      if (by != blocks_by) {
        std::fill(blocks.begin(), blocks.end(), nullptr);
        blocks_by = by;
      }
      int x = x0;
      while (x < x1) {
        // The run of the rows inside one block; its rows are looked up once
        // and the block is created only where a non-zero value lands.
        const int block_x = x - ((x + ox) & TSK_BLOCK_MASK);  // image column of the block's first pixel
        const int block_end = block_x + TSK_BLOCK_SIZE;
        const int run_end = std::min(x1, block_end);
        cv::Mat*& blk = row_blocks[((x + ox) >> TSK_BLOCK_SHIFT) - bx_first];
        if (!blk) blk = img.GetBlockImgFromPos(x, ya);
        uint8_t* row = blk ? blk->data + brow * blk->step[0] : nullptr;
        size_t step = blk ? blk->step[0] : 0;
        auto groups = [&](int gx, __m128i va, __m128i vb) {
          if (AllZero(_mm_or_si128(va, vb))) return;
          if (!row) {
            blk = img.CreateBlockFromPos(x, ya);
            row = blk->data + brow * blk->step[0];
            step = blk->step[0];
          }
          stamp(row + (gx - block_x) * ch, step, va, vb, gx, ya, pair);
        };
        auto coverage = [&](int gx, int gy, __m128d dy2) {
          return cxbrush::DabFalloffFour(shape, lanes, gy, dy2, gx, dx2_data + (gx - dx2_left));
        };
        // Groups start at the rows' first column; lanes past a row's last
        // come out 0. A group never reaches past the block: the one that
        // would is moved back to end at the block's edge, its lanes already
        // done set to 0.
        const int whole_end = std::min(run_end, block_end - 3);
        if (pair && wide_pairs && row && x < whole_end) {
          if (pair_span_count == kMaxSpans) flush_pair_spans();
          pair_spans[pair_span_count++] = PairSpan{row, step, block_x, ya, x, whole_end, sa.dy2, sb.dy2};
          x += (whole_end - x + 3) & ~3;
        } else if (pair && wide_pairs) {
          pair_run.ya = ya;
          pair_run.dy2a = sa.dy2;
          pair_run.dy2b = sb.dy2;
          while (x < whole_end) {
            pair_run.row = row;
            pair_run.step = step;
            pair_run.block_x = block_x;
            x = StampPairRunAvx2(pair_run, x, whole_end);
            if (x < whole_end) {  // a group with coverage in an absent block
              blk = img.CreateBlockFromPos(x, ya);
              row = blk->data + brow * blk->step[0];
              step = blk->step[0];
            }
          }
        } else if (pair) {
          for (; x < whole_end; x += 4) groups(x, coverage(x, ya, dya), coverage(x, ya + 1, dyb));
        } else {
          for (; x < whole_end; x += 4) groups(x, coverage(x, ya, dya), _mm_setzero_si128());
        }
        if (x < run_end) {
          const int gx = block_end - 4;
          const __m128i keep = _mm_cmpgt_epi32(lane_index, _mm_set1_epi32(x - gx - 1));
          groups(gx, _mm_and_si128(coverage(gx, ya, dya), keep),
                 pair ? _mm_and_si128(coverage(gx, ya + 1, dyb), keep) : _mm_setzero_si128());
          x = block_end;
        }
      }
    }
  };

  if (ch == 4 && !tex_data) {
    // Without a texture four BGRA pixels, or eight of two rows, take the
    // rule at once.
    const PaintLanes paint(colour);
    for_each_group([&](uint8_t* px, size_t step, __m128i va, __m128i vb, int, int, bool pair) {
      if (pair)
        StampEightBGRA(px, px + step, va, vb, paint);
      else
        StampFourBGRA(px, va, paint);
    });
    flush_pair_spans();
  } else {
    auto four = [&](uint8_t* px, __m128i v, int x, int y) {
      if (AllZero(v)) return;
      const uint8_t* trow = tex_data ? tex_data + static_cast<size_t>(y & tmask) * tex_step : nullptr;
      alignas(16) int cov[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(cov), v);
      if (ch == 4)
        StampPixelsBGRA(px, cov, trow, tmask, x, 4, colour);
      else
        StampPixelsMask(px, cov, trow, tmask, x, 4);
    };
    for_each_group([&](uint8_t* px, size_t step, __m128i va, __m128i vb, int x, int y, bool pair) {
      four(px, va, x, y);
      if (pair) four(px + step, vb, x, y + 1);
    });
  }
  return rc;
}

RECT StampPictureDab(CXImgBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample) {
  const RECT none{0, 0, 0, 0};
  const int ch = img.GetChannels();
  if ((ch != 1 && ch != 4) || !brush.HasBrushImg()) return none;
  colour = StrokeColour(colour);

  _BRUSH_CTRL c;
  brush.GetBrushCtrl(&c, &sample);
  const cv::Size size = brush.GetStampSize(c.radius);
  if (size.width <= 0) return none;
  // The piece of the image the stamp can reach (a pixel of margin on each
  // side), clipped to the image: BltBrushData places the stamp inside it.
  constexpr int kFar = 1 << 30;
  const int left = TruncClamped(c.x, -kFar, kFar) - size.width / 2 - 1;
  const int top = TruncClamped(c.y, -kFar, kFar) - size.height / 2 - 1;
  const int w = img.GetWidth(), h = img.GetHeight();
  const int x0 = std::clamp(left, 0, w), x1 = std::clamp(left + size.width + 2, 0, w);
  const int y0 = std::clamp(top, 0, h), y1 = std::clamp(top + size.height + 2, 0, h);
  // One scratch picture per thread, kept across the dabs of a stroke.
  thread_local cv::Mat piece;
  piece.create(y1 - y0, x1 - x0, CV_8UC1);
  piece.setTo(0);
  RECT rc;
  // Even a dab off the image moves the brush's last dab position.
  brush.BltBrushData(piece, POINT{x0, y0}, &sample, &rc);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return none;

  const int alpha = CXEMBrush::AlphaToByte(c.alpha);
  const cv::Mat& tex = brush.GetTexture();
  const int tmask = tex.empty() ? 0 : tex.cols - 1;
  thread_local std::vector<int> cov;
  cov.resize(static_cast<size_t>(rc.right - rc.left));
  for (int y = rc.top; y < rc.bottom; ++y) {
    const uint8_t* src = piece.ptr<uint8_t>(y - y0) + (rc.left - x0);
    bool any = false;
    for (int i = 0; i < rc.right - rc.left; ++i) {
      cov[static_cast<size_t>(i)] = src[i] * alpha / 255;
      any = any || cov[static_cast<size_t>(i)] != 0;
    }
    if (!any) continue;
    const uint8_t* trow = tex.empty() ? nullptr : tex.ptr<uint8_t>(y & tmask);
    // Row runs inside one block; a block is created only where a value lands.
    for (int x = rc.left; x < rc.right;) {
      const int run_end = std::min(rc.right, x - ((x + img.x0) & TSK_BLOCK_MASK) + TSK_BLOCK_SIZE);
      const int* run = cov.data() + (x - rc.left);
      const int n = run_end - x;
      if (std::any_of(run, run + n, [](int v) { return v != 0; })) {
        cv::Mat* blk = img.GetBlockImgFromPos(x, y);
        if (!blk) blk = img.CreateBlockFromPos(x, y);
        uint8_t* px = blk->data + ((y + img.y0) & TSK_BLOCK_MASK) * blk->step[0] +
                      ((x + img.x0) & TSK_BLOCK_MASK) * ch;
        if (ch == 4)
          StampPixelsBGRA(px, run, trow, tmask, x, n, colour);
        else
          StampPixelsMask(px, run, trow, tmask, x, n);
      }
      x = run_end;
    }
  }
  return rc;
}

RECT StampDab(CXBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample) {
  switch (brush.GetBrushType()) {
    case 1: return StampBrushDab(static_cast<CXEMBrush&>(brush), colour, img, sample);
    case 0: return StampPictureDab(static_cast<CXImgBrush&>(brush), colour, img, sample);
    default: return RECT{0, 0, 0, 0};
  }
}
