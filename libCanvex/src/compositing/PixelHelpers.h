#pragma once
// Per-mode helpers shared by the scalar and the SSE2 rows.
//
// One-pixel helpers (hard light, overlay, soft light) rewrite the blue, green
// and red bytes of a top pixel with the blend colour over a base pixel; the
// alpha byte is left alone. Pair helpers work on two pixels widened to eight
// 16-bit lanes (B, G, R, A, B, G, R, A) and return the blended pair: colour
// lanes replaced by the blend colour and the top's alpha lanes kept, or, for
// the alpha mask, the colour kept and the alpha lanes replaced. Every lane of
// a pair holds 0..255. All helpers are pure.

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"

namespace cx::compositing {

// Lanes 3 and 7 (the alphas) all ones.
inline __m128i AlphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

// Colour lanes from `colour`, alpha lanes from `alpha`.
inline __m128i WithAlphaLanesOf(__m128i colour, __m128i alpha) {
  const __m128i m = AlphaLanes();
  return _mm_or_si128(_mm_andnot_si128(m, colour), _mm_and_si128(m, alpha));
}

// Exact floor(x / 255) for 16-bit lanes holding 0..65025.
inline __m128i Div255Floor(__m128i x) {
  const __m128i one = _mm_set1_epi16(1);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

template <BlendTableId kId>
inline void TablePixel(uint8_t* top, const uint8_t* base) {
  const uint8_t* table = g_blend_tables[kId];
  top[kB] = table[top[kB] * 256 + base[kB]];
  top[kG] = table[top[kG] * 256 + base[kG]];
  top[kR] = table[top[kR] * 256 + base[kR]];
}

inline void HardLightPixel(uint8_t* top, const uint8_t* base) {
  TablePixel<kTableHardLight>(top, base);
}
inline void OverlayPixel(uint8_t* top, const uint8_t* base) {
  TablePixel<kTableOverlay>(top, base);
}
inline void SoftLightPixel(uint8_t* top, const uint8_t* base) {
  TablePixel<kTableSoftLight>(top, base);
}

// Colour lanes of a table mode for a pair: the table indexes t * 256 + b are
// built for all lanes at once, read back as plain integers, and the looked-up
// bytes are assembled in general registers (fewer vector-lane transfers).
template <BlendTableId kId>
inline __m128i TablePixelPair(__m128i top, __m128i base) {
  const uint8_t* table = g_blend_tables[kId];
  alignas(16) uint16_t idx[8];
  alignas(16) uint16_t t[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_or_si128(_mm_slli_epi16(top, 8), base));
  _mm_store_si128(reinterpret_cast<__m128i*>(t), top);
  const uint32_t w0 = table[idx[0]] | (static_cast<uint32_t>(table[idx[1]]) << 16);
  const uint32_t w1 = table[idx[2]] | (static_cast<uint32_t>(t[3]) << 16);
  const uint32_t w2 = table[idx[4]] | (static_cast<uint32_t>(table[idx[5]]) << 16);
  const uint32_t w3 = table[idx[6]] | (static_cast<uint32_t>(t[7]) << 16);
  return _mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2),
                        static_cast<int>(w3));
}

// Blend colours of a table mode for a whole group of four pixels in byte form
// (top alpha bytes kept), looked up in general registers: cheaper than
// taking the lanes out of and back into vector registers one by one.
template <BlendTableId kId>
inline __m128i TablePixelGroup(__m128i top, __m128i base) {
  const uint8_t* table = g_blend_tables[kId];
  alignas(16) uint32_t t[4];
  alignas(16) uint32_t b[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(t), top);
  _mm_store_si128(reinterpret_cast<__m128i*>(b), base);
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) {
    const uint32_t tp = t[i], bp = b[i];
    r[i] = static_cast<uint32_t>(table[((tp & 0xFF) << 8) | (bp & 0xFF)]) |
           (static_cast<uint32_t>(table[(tp & 0xFF00) | ((bp >> 8) & 0xFF)]) << 8) |
           (static_cast<uint32_t>(table[((tp >> 8) & 0xFF00) | ((bp >> 16) & 0xFF)]) << 16) |
           (tp & 0xFF000000u);
  }
  return _mm_setr_epi32(static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                        static_cast<int>(r[3]));
}

// floor(num / den) for 16-bit lanes with num <= 65025 and 1 <= den <= 255,
// by single-precision division: the quotient is correctly rounded, and a
// quotient that is not an integer lies at least 1/255 from the next one,
// far more than half a unit in the last place below 65536, so truncating
// the rounded quotient gives the exact floor.
inline __m128i DivFloor(__m128i num, __m128i den) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 q_lo = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(num, zero)),
                                 _mm_cvtepi32_ps(_mm_unpacklo_epi16(den, zero)));
  const __m128 q_hi = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(num, zero)),
                                 _mm_cvtepi32_ps(_mm_unpackhi_epi16(den, zero)));
  return _mm_packs_epi32(_mm_cvttps_epi32(q_lo), _mm_cvttps_epi32(q_hi));
}

// Colour burn: t = 0 gives 0, else max(0, 255 - floor((255 - b) * 255 / t)).
inline __m128i BurnPixelPair(__m128i top, __m128i base) {
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i zero_top = _mm_cmpeq_epi16(top, _mm_setzero_si128());
  const __m128i den = _mm_or_si128(top, _mm_and_si128(zero_top, _mm_set1_epi16(1)));
  const __m128i q = DivFloor(_mm_mullo_epi16(_mm_sub_epi16(c255, base), c255), den);
  const __m128i v = _mm_max_epi16(_mm_sub_epi16(c255, q), _mm_setzero_si128());
  return WithAlphaLanesOf(_mm_andnot_si128(zero_top, v), top);
}

// Colour dodge: t = 255 gives 255, else min(255, floor(b * 255 / (255 - t))).
inline __m128i DodgePixelPair(__m128i top, __m128i base) {
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i full_top = _mm_cmpeq_epi16(top, c255);
  const __m128i den =
      _mm_or_si128(_mm_sub_epi16(c255, top), _mm_and_si128(full_top, _mm_set1_epi16(1)));
  const __m128i q = DivFloor(_mm_mullo_epi16(base, c255), den);
  const __m128i v = _mm_min_epi16(q, c255);
  return WithAlphaLanesOf(_mm_or_si128(_mm_and_si128(full_top, c255), _mm_andnot_si128(full_top, v)),
                          top);
}
// Hard light and overlay in lane arithmetic. With the tested channel below
// 128 the result is floor(2 * b * t / 255), whose product stays within
// 0..64770; otherwise 2 * (b + t - floor(b * t / 255)) - 255, which never
// exceeds 255, so no clamp is needed.
template <bool kTestTop>
inline __m128i LightPixelPair(__m128i top, __m128i base) {
  const __m128i low = Div255Floor(_mm_mullo_epi16(_mm_add_epi16(base, base), top));
  const __m128i q = Div255Floor(_mm_mullo_epi16(base, top));
  const __m128i high = _mm_sub_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_add_epi16(base, top), q), 1),
                                     _mm_set1_epi16(255));
  const __m128i below = _mm_cmpgt_epi16(_mm_set1_epi16(128), kTestTop ? top : base);
  const __m128i v = _mm_or_si128(_mm_and_si128(below, low), _mm_andnot_si128(below, high));
  return WithAlphaLanesOf(v, top);
}
inline __m128i HardLightPixelPair(__m128i top, __m128i base) { return LightPixelPair<true>(top, base); }
inline __m128i OverlayPixelPair(__m128i top, __m128i base) { return LightPixelPair<false>(top, base); }
inline __m128i SoftLightPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableSoftLight>(top, base);
}

inline __m128i ScreenPixelPair(__m128i top, __m128i base) {
  const __m128i prod = _mm_mullo_epi16(top, base);
  const __m128i v = _mm_sub_epi16(_mm_add_epi16(top, base), Div255Floor(prod));
  return WithAlphaLanesOf(v, top);
}

// The alpha-mask alpha (see AlphaMaskAlpha) replaces the alpha lanes.
inline int AlphaMaskLane(__m128i top, __m128i base, int p) {
  int g = _mm_extract_epi16(base, p);
  g = std::min(g, _mm_extract_epi16(base, p + 1));
  g = std::min(g, _mm_extract_epi16(base, p + 2));
  if (g == 255) return 0;
  const uint64_t x = static_cast<uint64_t>(g * _mm_extract_epi16(top, p + 3) *
                                           _mm_extract_epi16(base, p + 3));
  return static_cast<int>((x * 16909061u) >> 40);
}

inline __m128i AlphaMaskPixelPair(__m128i top, __m128i base) {
  top = _mm_insert_epi16(top, AlphaMaskLane(top, base, 0), 3);
  top = _mm_insert_epi16(top, AlphaMaskLane(top, base, 4), 7);
  return top;
}

}  // namespace cx::compositing
