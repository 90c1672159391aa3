// Built with -mavx2. Only intrinsics and this file's own functions (internal
// linkage) run here: no inline function of a shared header is instantiated,
// so no AVX2 copy of one can stand in for the baseline copy elsewhere.
#include <immintrin.h>

#include "StampPairRun.h"

namespace {

// The dab's coverage constants held in registers, loaded once per call and reused for each group
// of columns.
struct WideLanes {
  __m256d inner2, outer2;
  __m256 outer, inv_width, alpha2, alpha3, margin;
  __m256i alpha_i;
};

// Aligned loads: they rely on the alignas(32) of PairLanes and fault on an address that is not a
// multiple of 32.
WideLanes Load(const PairLanes& p) {
  WideLanes w;
  w.inner2 = _mm256_load_pd(p.inner2);
  w.outer2 = _mm256_load_pd(p.outer2);
  w.outer = _mm256_load_ps(p.outer);
  w.inv_width = _mm256_load_ps(p.inv_width);
  w.alpha2 = _mm256_load_ps(p.alpha2);
  w.alpha3 = _mm256_load_ps(p.alpha3);
  w.margin = _mm256_load_ps(p.margin);
  w.alpha_i = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.alpha_i));
  return w;
}

// Two masks of four double lanes (row a, row b) as eight 32-bit lanes: a's
// four, then b's.
inline __m256i Narrow(__m256d a, __m256d b) {
  // Each mask lane is all ones or all zeros, so its low half is enough. The shuffle works within
  // 128-bit halves and gives a0 a1 b0 b1, a2 a3 b2 b3; the permute then swaps the middle pairs to
  // put row a first.
  const __m256 lo = _mm256_shuffle_ps(_mm256_castpd_ps(a), _mm256_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_si256(_mm256_permute4x64_pd(_mm256_castps_pd(lo), _MM_SHUFFLE(3, 1, 2, 0)));
}

// The coverage of columns x .. x + 3 of both rows, as DabFalloffFour gives it
// for each row.
inline __m256i Coverage(const PairRun& r, int ya, const WideLanes& k, __m256d dya, __m256d dyb, int x) {
  // Reads four doubles, so the table must reach column x + 3 even for the last group of a run.
  const __m256d dx2 = _mm256_loadu_pd(r.dx2 + (x - r.dx2_left));
  const __m256d d2a = _mm256_add_pd(dx2, dya);
  const __m256d d2b = _mm256_add_pd(dx2, dyb);
  // A lane is settled when it lies strictly within the inner radius (value alpha_i) or at or past
  // the outer one (value 0). Only lanes between the two need the square root below.
  const __m256i is_in = Narrow(_mm256_cmp_pd(k.inner2, d2a, _CMP_GT_OS), _mm256_cmp_pd(k.inner2, d2b, _CMP_GT_OS));
  const __m256i settled = _mm256_or_si256(
      is_in, Narrow(_mm256_cmp_pd(d2a, k.outer2, _CMP_GE_OS), _mm256_cmp_pd(d2b, k.outer2, _CMP_GE_OS)));
  const __m256i inside = _mm256_and_si256(is_in, k.alpha_i);
  if (_mm256_movemask_ps(_mm256_castsi256_ps(settled)) == 0xFF) return inside;
  const __m256 d = _mm256_sqrt_ps(_mm256_set_m128(_mm256_cvtpd_ps(d2b), _mm256_cvtpd_ps(d2a)));
  // The falloff is the cubic t² * (alpha3 - alpha2 * t), which is 0 at the outer radius, where t
  // is 0.
  const __m256 t = _mm256_mul_ps(_mm256_sub_ps(k.outer, d), k.inv_width);
  const __m256 p = _mm256_mul_ps(_mm256_sub_ps(k.alpha3, _mm256_mul_ps(k.alpha2, t)), _mm256_mul_ps(t, t));
  // Truncating at both ends of the margin shows whether float error could change the byte. With a
  // margin of 0.01, 100.4 gives 100 twice and stands, while 100.995 gives 100 and 101 and must be
  // settled exactly.
  const __m256i lo = _mm256_cvttps_epi32(_mm256_sub_ps(p, k.margin));
  const __m256i hi = _mm256_cvttps_epi32(_mm256_add_ps(p, k.margin));
  const __m256i v = _mm256_or_si256(inside, _mm256_andnot_si256(settled, lo));
  // One bit per lane still in doubt: bits 0 to 3 are row ya, bits 4 to 7 row ya + 1.
  const int unsure =
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(settled, _mm256_cmpeq_epi32(lo, hi)))) ^ 0xFF;
  if (!unsure) return v;
  // About one pixel in a thousand: the exact one-pixel falloff, row by row.
  __m128i va = _mm256_castsi256_si128(v), vb = _mm256_extracti128_si256(v, 1);
  if (unsure & 0xF) va = cxbrush::DabSettleLanes(*r.shape, ya, x, va, unsure & 0xF);
  if (unsure >> 4) vb = cxbrush::DabSettleLanes(*r.shape, ya + 1, x, vb, unsure >> 4);
  return _mm256_set_m128i(vb, va);
}

// Takes a where m is set, else b, bit by bit, so each lane of m must be all ones or all zeros.
inline __m256i Select(__m256i m, __m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_and_si256(m, a), _mm256_andnot_si256(m, b));
}

// Members initialise in declaration order, so colour must stay after colour_rgb and colour_a, from
// which it is built.
struct WidePaint {
  __m256i zero, k255, rgb_mask, colour_rgb, colour_a, colour;
  explicit WidePaint(const PairLanes& p)
      : zero(_mm256_setzero_si256()),
        k255(_mm256_set1_epi32(255)),
        rgb_mask(_mm256_set1_epi32(0x00FFFFFF)),
        colour_rgb(_mm256_load_si256(reinterpret_cast<const __m256i*>(p.colour_rgb))),
        colour_a(_mm256_load_si256(reinterpret_cast<const __m256i*>(p.colour_a))),
        colour(_mm256_or_si256(colour_rgb, _mm256_slli_epi32(colour_a, 24))) {}
};

// The pixel rule of the four-pixel stamp for four pixels of each row.
inline void Paint(uint8_t* pa, uint8_t* pb, __m256i v, const WidePaint& k) {
  __m128i* at_a = reinterpret_cast<__m128i*>(pa);
  __m128i* at_b = reinterpret_cast<__m128i*>(pb);
  const __m256i p = _mm256_set_m128i(_mm_loadu_si128(at_b), _mm_loadu_si128(at_a));
  // Lanes without coverage keep their pixel unchanged in all three branches.
  const __m256i skip = _mm256_cmpeq_epi32(v, k.zero);
  const __m256i o = _mm256_srli_epi32(p, 24);
  const __m256i empty = _mm256_cmpeq_epi32(o, k.zero);
  const __m256i opaque = _mm256_cmpeq_epi32(o, k.k255);
  __m256i out;
  // Shortcuts for groups of one kind: covered opaque pixels take the whole colour, covered empty
  // ones the colour with v as alpha. Both give what the general branch would.
  if (_mm256_movemask_epi8(_mm256_or_si256(skip, opaque)) == -1) {
    out = Select(skip, p, k.colour);
  } else if (_mm256_movemask_epi8(_mm256_or_si256(skip, empty)) == -1) {
    out = Select(skip, p, _mm256_or_si256(k.colour_rgb, _mm256_slli_epi32(v, 24)));
  } else {
    // (255 - o) * (255 - v) fits in the low 16 bits of each 32-bit lane.
    const __m256i rest = _mm256_mullo_epi16(_mm256_sub_epi32(k.k255, o), _mm256_sub_epi32(k.k255, v));
    // Alpha builds up as 255 - ((255 - o) * (255 - v) >> 8): o = 128 and v = 128 give 127 * 127 =
    // 16129, shifted 63, so 192.
    const __m256i built = _mm256_slli_epi32(_mm256_sub_epi32(k.k255, _mm256_srli_epi32(rest, 8)), 24);
    const __m256i ends = _mm256_or_si256(empty, opaque);
    const __m256i a = Select(empty, _mm256_slli_epi32(v, 24), Select(opaque, _mm256_slli_epi32(k.colour_a, 24), built));
    // A partly covered pixel keeps its own colour and gains only alpha.
    const __m256i rgb = Select(ends, k.colour_rgb, _mm256_and_si256(p, k.rgb_mask));
    out = Select(skip, p, _mm256_or_si256(rgb, a));
  }
  // All four pixels of each row are written back, skipped ones too, so the whole group must lie
  // inside the block.
  _mm_storeu_si128(at_a, _mm256_castsi256_si128(out));
  _mm_storeu_si128(at_b, _mm256_extracti128_si256(out, 1));
}

}  // namespace

// The four-lane constants are copied into both register halves, so both rows compute with the same
// values.
void PreparePairRuns(const cxbrush::DabLanes& k, TskPixel32 c, PairLanes* out) {
  _mm256_store_pd(out->inner2, _mm256_set_m128d(k.inner2, k.inner2));
  _mm256_store_pd(out->outer2, _mm256_set_m128d(k.outer2, k.outer2));
  _mm256_store_ps(out->outer, _mm256_set_m128(k.outer, k.outer));
  _mm256_store_ps(out->inv_width, _mm256_set_m128(k.inv_width, k.inv_width));
  _mm256_store_ps(out->alpha2, _mm256_set_m128(k.alpha2, k.alpha2));
  _mm256_store_ps(out->alpha3, _mm256_set_m128(k.alpha3, k.alpha3));
  _mm256_store_ps(out->margin, _mm256_set_m128(k.margin, k.margin));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->alpha_i), _mm256_set_m128i(k.alpha_i, k.alpha_i));
  // Blue goes in the lowest byte, matching BGRA in memory; the top byte stays 0 so an alpha can be
  // ORed in.
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->colour_rgb), _mm256_set1_epi32(c.b | (c.g << 8) | (c.r << 16)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->colour_a), _mm256_set1_epi32(c.a));
}

// The result can pass `end` by up to 3: x = 0 and end = 10 stamp the groups at 0, 4 and 8 and
// return 12.
int StampPairRunAvx2(const PairRun& r, int x, int end) {
  const WideLanes k = Load(*r.lanes);
  const WidePaint paint(*r.lanes);
  const __m256d dya = _mm256_set1_pd(r.dy2a), dyb = _mm256_set1_pd(r.dy2b);
  for (; x < end; x += 4) {
    const __m256i v = Coverage(r, r.ya, k, dya, dyb, x);
    // Tested before the null row, so a block is asked for only when something will be painted in
    // it.
    if (_mm256_testz_si256(v, v)) continue;
    if (!r.row) return x;
    // The second row is one step further on, so ya and ya + 1 must be in the same block.
    uint8_t* px = r.row + (x - r.block_x) * 4;
    Paint(px, px + r.step, v, paint);
  }
  return x;
}

// Unlike the single run, this does not test for a null row: each span with coverage needs an
// existing block.
void StampPairSpansAvx2(const PairRun& dab, const PairSpan* spans, int count) {
  const WideLanes k = Load(*dab.lanes);
  const WidePaint paint(*dab.lanes);
  for (const PairSpan* s = spans; s != spans + count; ++s) {
    const __m256d dya = _mm256_set1_pd(s->dy2a), dyb = _mm256_set1_pd(s->dy2b);
    for (int x = s->x; x < s->end; x += 4) {
      const __m256i v = Coverage(dab, s->ya, k, dya, dyb, x);
      if (_mm256_testz_si256(v, v)) continue;
      uint8_t* px = s->row + (x - s->block_x) * 4;
      Paint(px, px + s->step, v, paint);
    }
  }
}
