#pragma once
// The over rule for two pixels at once, in SSE2. Operands and result are pixel
// pairs in 16-bit form: eight lanes B, G, R, A, B, G, R, A, each 0..255.
//
// Per pixel, with top alpha a and bottom alpha b:
//   a = 255 or b = 0      the top pixel (its colour, alpha a);
//   a = 0                 the bottom pixel unchanged;
//   otherwise, when both bottom alphas of the pair are 255:
//                         colour (t * a + c * (255 - a)) >> 8, alpha 255;
//   otherwise             alpha a' = 255 - (((255 - a) * (255 - b)) >> 8),
//                         colour round(s * rcp(a')) in single precision with
//                         s = t * a + ((b * (255 - a)) >> 8) * c.
// The first three cases are decided per pixel, so they give exactly the bytes
// of the scalar over rule: a pixel whose top is transparent is never touched
// by its pair mate's path. Only the last case differs from the scalar rule
// (by a rounding step that grows as a' falls; see the tests for the bounds);
// its approximate reciprocal may differ by one between processor models.
// The processor's default rounding mode is assumed; MXCSR is never changed.

#include <emmintrin.h>

#include "compositing/PixelHelpers.h"

namespace cx::compositing {

// Spreads each pixel's alpha lane over its four lanes.
inline __m128i SpreadAlpha(__m128i pair) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xFF), 0xFF);
}

inline __m128i SelectLanes(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// The pair composite when both bottom alphas are 255, per pixel exactly as
// the scalar rule: a = 255 the top, a = 0 the bottom, else the integer blend.
inline __m128i OverOpaqueBottomPair(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i ta = SpreadAlpha(top);
  // Sum <= 65025 fits 16 bits.
  const __m128i sum =
      _mm_add_epi16(_mm_mullo_epi16(top, ta), _mm_mullo_epi16(bottom, _mm_sub_epi16(c255, ta)));
  __m128i r = SelectLanes(AlphaLanes(), c255, _mm_srli_epi16(sum, 8));
  r = SelectLanes(_mm_cmpeq_epi16(ta, c255), top, r);
  return SelectLanes(_mm_cmpeq_epi16(ta, zero), bottom, r);
}

inline __m128i CompositePixelPair(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i ta = SpreadAlpha(top);
  const __m128i ba = SpreadAlpha(bottom);
  const __m128i take_top = _mm_or_si128(_mm_cmpeq_epi16(ta, c255), _mm_cmpeq_epi16(ba, zero));
  const __m128i keep_bottom = _mm_andnot_si128(take_top, _mm_cmpeq_epi16(ta, zero));
  const int top_bits = _mm_movemask_epi8(take_top);
  if (top_bits == 0xFFFF) return top;
  const int bottom_bits = _mm_movemask_epi8(keep_bottom);
  if (bottom_bits == 0xFFFF) return bottom;

  if (_mm_movemask_epi8(_mm_cmpeq_epi16(ba, c255)) == 0xFFFF) {
    return OverOpaqueBottomPair(top, bottom);
  }
  // General case, single precision with an approximate reciprocal of a'.
  const __m128i inv_ta = _mm_sub_epi16(c255, ta);
  const __m128i ra =
      _mm_sub_epi16(c255, _mm_srli_epi16(_mm_mullo_epi16(inv_ta, _mm_sub_epi16(c255, ba)), 8));
  const __m128i k = _mm_srli_epi16(_mm_mullo_epi16(ba, inv_ta), 8);
  const __m128i s = _mm_add_epi16(_mm_mullo_epi16(top, ta), _mm_mullo_epi16(k, bottom));
  const __m128 s_lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(s, zero));
  const __m128 s_hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(s, zero));
  const __m128 r_lo = _mm_rcp_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(ra, zero)));
  const __m128 r_hi = _mm_rcp_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(ra, zero)));
  const __m128i c = _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(s_lo, r_lo)),
                                    _mm_cvtps_epi32(_mm_mul_ps(s_hi, r_hi)));
  __m128i result = SelectLanes(AlphaLanes(), ra, c);
  if ((top_bits | bottom_bits) != 0) {
    result = SelectLanes(take_top, top, SelectLanes(keep_bottom, bottom, result));
  }
  return result;
}

}  // namespace cx::compositing
