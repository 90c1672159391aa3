// SSE2 alpha-weighting rows: four pixels per step, one pixel per register of
// four floats, the same operations in the same order as the scalar rows, so
// the results match them bit for bit. The scalar rows take the tail.
#include <emmintrin.h>

#include "PremultiplyRows.h"

namespace softhaze {

namespace {

// Lanes 0 to 2 (b, g, r) all ones, lane 3 (a) zero.
inline __m128 ColourLanes() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

inline void PremultiplyPixel(__m128i px, float* p, __m128 colour) {
  const __m128 f = _mm_cvtepi32_ps(px);
  const __m128 a = _mm_mul_ps(_mm_shuffle_ps(f, f, 0xFF), _mm_set1_ps(1.0f / 255.0f));
  // (a, a, a, 1): the alpha itself stays unscaled.
  const __m128 scale = _mm_or_ps(_mm_and_ps(colour, a), _mm_andnot_ps(colour, _mm_set1_ps(1.0f)));
  _mm_storeu_ps(p, _mm_mul_ps(f, scale));
}

// One pixel as four int32 (b, g, r, a), not yet clamped; inv holds 255 / a
// in every lane.
inline __m128i UnpremultiplyPixel(__m128 v, __m128 inv, __m128 colour) {
  const __m128 c = _mm_mul_ps(v, inv);
  const __m128i i = _mm_cvtps_epi32(_mm_or_ps(_mm_and_ps(colour, c), _mm_andnot_ps(colour, v)));
  // An alpha that rounds to 0 or below clears the colour (it is 0 after clamping).
  const __m128i alpha = _mm_shuffle_epi32(i, 0xFF);
  return _mm_and_si128(_mm_cmpgt_epi32(alpha, _mm_setzero_si128()), i);
}

}  // namespace

void PremultiplyRowSse2(const uint8_t* s, float* p, int pixels) {
  const __m128 colour = ColourLanes();
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= pixels; x += 4, s += 16, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i lo = _mm_unpacklo_epi8(v, zero);
    const __m128i hi = _mm_unpackhi_epi8(v, zero);
    PremultiplyPixel(_mm_unpacklo_epi16(lo, zero), p, colour);
    PremultiplyPixel(_mm_unpackhi_epi16(lo, zero), p + 4, colour);
    PremultiplyPixel(_mm_unpacklo_epi16(hi, zero), p + 8, colour);
    PremultiplyPixel(_mm_unpackhi_epi16(hi, zero), p + 12, colour);
  }
  PremultiplyRowScalar(s, p, pixels - x);
}

void UnpremultiplyRowSse2(const float* p, uint8_t* d, int pixels) {
  const __m128 colour = ColourLanes();
  int x = 0;
  for (; x + 4 <= pixels; x += 4, p += 16, d += 16) {
    const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4), v2 = _mm_loadu_ps(p + 8), v3 = _mm_loadu_ps(p + 12);
    // One division for the four alphas (a0, a1, a2, a3), then one lane each.
    const __m128 alphas = _mm_movehl_ps(_mm_unpackhi_ps(v2, v3), _mm_unpackhi_ps(v0, v1));
    const __m128 inv = _mm_div_ps(_mm_set1_ps(255.0f), alphas);
    const __m128i i0 = UnpremultiplyPixel(v0, _mm_shuffle_ps(inv, inv, 0x00), colour);
    const __m128i i1 = UnpremultiplyPixel(v1, _mm_shuffle_ps(inv, inv, 0x55), colour);
    const __m128i i2 = UnpremultiplyPixel(v2, _mm_shuffle_ps(inv, inv, 0xAA), colour);
    const __m128i i3 = UnpremultiplyPixel(v3, _mm_shuffle_ps(inv, inv, 0xFF), colour);
    // Signed then unsigned saturation: the clamp to 0..255 of every int32.
    const __m128i lo = _mm_packs_epi32(i0, i1);
    const __m128i hi = _mm_packs_epi32(i2, i3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
  }
  UnpremultiplyRowScalar(p, d, pixels - x);
}

}  // namespace softhaze
