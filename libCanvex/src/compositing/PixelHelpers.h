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

inline __m128i BurnPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableBurn>(top, base);
}
inline __m128i DodgePixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableDodge>(top, base);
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

// The alpha-mask alpha (see AlphaMaskAlpha) replaces the alpha lanes. The
// darkest colour channel g of each base pixel is found in vector lanes and
// lands in its alpha lane; only g * e and the base alpha leave the vector.
inline __m128i AlphaMaskPixelPair(__m128i top, __m128i base) {
  // Lane 3 of each pixel takes lane 0, 1 or 2 of the same pixel.
  const __m128i c0 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(base, 0x24), 0x24);
  const __m128i c1 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(base, 0x64), 0x64);
  const __m128i c2 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(base, 0xA4), 0xA4);
  const __m128i g = _mm_min_epi16(c0, _mm_min_epi16(c1, c2));
  const __m128i ge = _mm_mullo_epi16(g, top);  // g * e <= 65025
  // floor(x / 65025) for x = g * e * base alpha <= 255^3, by a multiply and a shift.
  const uint64_t x0 = static_cast<uint64_t>(_mm_extract_epi16(ge, 3)) * _mm_extract_epi16(base, 3);
  const uint64_t x1 = static_cast<uint64_t>(_mm_extract_epi16(ge, 7)) * _mm_extract_epi16(base, 7);
  __m128i q = _mm_insert_epi16(_mm_setzero_si128(), static_cast<int>((x0 * 16909061u) >> 40), 3);
  q = _mm_insert_epi16(q, static_cast<int>((x1 * 16909061u) >> 40), 7);
  q = _mm_andnot_si128(_mm_cmpeq_epi16(g, _mm_set1_epi16(255)), q);  // a white base gives 0
  return WithAlphaLanesOf(top, q);
}

}  // namespace cx::compositing
