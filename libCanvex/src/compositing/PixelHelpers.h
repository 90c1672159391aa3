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

#include <cstdint>

#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"

namespace cx::compositing {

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

// Colour lanes of a table mode for a pair.
template <BlendTableId kId>
inline __m128i TablePixelPair(__m128i top, __m128i base) {
  alignas(16) uint16_t t[8];
  alignas(16) uint16_t b[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(t), top);
  _mm_store_si128(reinterpret_cast<__m128i*>(b), base);
  const uint8_t* table = g_blend_tables[kId];
  t[0] = table[t[0] * 256 + b[0]];
  t[1] = table[t[1] * 256 + b[1]];
  t[2] = table[t[2] * 256 + b[2]];
  t[4] = table[t[4] * 256 + b[4]];
  t[5] = table[t[5] * 256 + b[5]];
  t[6] = table[t[6] * 256 + b[6]];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

inline __m128i BurnPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableBurn>(top, base);
}
inline __m128i DodgePixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableDodge>(top, base);
}
inline __m128i HardLightPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableHardLight>(top, base);
}
inline __m128i OverlayPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableOverlay>(top, base);
}
inline __m128i SoftLightPixelPair(__m128i top, __m128i base) {
  return TablePixelPair<kTableSoftLight>(top, base);
}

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

inline __m128i ScreenPixelPair(__m128i top, __m128i base) {
  const __m128i prod = _mm_mullo_epi16(top, base);
  const __m128i v = _mm_sub_epi16(_mm_add_epi16(top, base), Div255Floor(prod));
  return WithAlphaLanesOf(v, top);
}

// The alpha-mask alpha (see AlphaMaskAlpha) replaces the alpha lanes.
inline __m128i AlphaMaskPixelPair(__m128i top, __m128i base) {
  alignas(16) uint16_t t[8];
  alignas(16) uint16_t b[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(t), top);
  _mm_store_si128(reinterpret_cast<__m128i*>(b), base);
  for (int p = 0; p < 8; p += 4) {
    const uint8_t px[4] = {static_cast<uint8_t>(b[p]), static_cast<uint8_t>(b[p + 1]),
                           static_cast<uint8_t>(b[p + 2]), static_cast<uint8_t>(b[p + 3])};
    t[p + 3] = static_cast<uint16_t>(AlphaMaskAlpha(t[p + 3], px));
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

}  // namespace cx::compositing
