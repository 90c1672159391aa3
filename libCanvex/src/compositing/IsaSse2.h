#pragma once
// The SSE2 register and the operations the vector rows use, under the names
// that IsaAvx2.h gives the same operations on 256-bit registers, so that one
// row template serves both. A register holds kPixels pixels; "16" operations
// work on 16-bit lanes, "32" operations on 32-bit lanes (one per pixel).
// Widening (WidenLo/WidenHi) and narrowing work within each 128-bit half.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

struct IsaSse2 {
  using V = __m128i;
  static constexpr int kPixels = 4;

  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // kPixels bytes, one per pixel, into the pixels' 32-bit lanes.
  static V LoadBytes(const uint8_t* p) {
    int32_t bytes;
    std::memcpy(&bytes, p, 4);
    const V zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
  }

  static V Zero() { return _mm_setzero_si128(); }
  static V Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static V Set32(int x) { return _mm_set1_epi32(x); }
  // Lanes 3 and 7 of every 128 bits (the alpha lanes of two widened pixels).
  static V AlphaLanes16() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  static V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  template <int n>
  static V Srli16(V a) { return _mm_srli_epi16(a, n); }
  template <int n>
  static V Slli16(V a) { return _mm_slli_epi16(a, n); }

  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
  static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  template <int n>
  static V Srli32(V a) { return _mm_srli_epi32(a, n); }
  template <int n>
  static V Slli32(V a) { return _mm_slli_epi32(a, n); }

  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static V Select(V mask, V if_set, V if_clear) {
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
  }
  static bool All(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
  static bool Any(V mask) { return _mm_movemask_epi8(mask) != 0; }
  // Whether every pixel's alpha byte is 0, or 255.
  static bool AllAlphaZero(V px) {
    return All(_mm_cmpeq_epi32(_mm_and_si128(px, _mm_set1_epi32(static_cast<int>(0xFF000000u))),
                               _mm_setzero_si128()));
  }
  static bool AllAlphaFull(V px) {
    return All(_mm_cmpeq_epi32(_mm_or_si128(px, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(-1)));
  }

  static V WidenLo(V a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static V WidenHi(V a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
  static V Narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
  static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  // The register whose 64-bit lane k is f(k).
  template <class Lane>
  CX_KERNEL_INLINE static V FromLanes64(Lane f) { return _mm_set_epi64x(f(1), f(0)); }
  static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  // The same 16-bit lane pattern in both 64-bit halves of every 128 bits.
  template <int imm>
  static V Shuffle16(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, imm), imm); }

  // Byte c of every pixel alone in its 32-bit lane.
  template <int c>
  static V Channel32(V px) {
    if constexpr (c == 3) return _mm_srli_epi32(px, 24);
    return _mm_and_si128(_mm_srli_epi32(px, 8 * c), _mm_set1_epi32(0xFF));
  }
  // The pixels whose blue, green, red and alpha bytes are the 32-bit lanes
  // (each 0..255) of b, g, r and a.
  static V PackChannels32(V b, V g, V r, V a) {
    return _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)),
                        _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
  }

  // floor(min(num / max(den, 1), 255)) for 32-bit lanes num <= 65025 and
  // den <= 255. Exact: the single-precision quotient, correctly rounded, lies
  // closer to the true one than any non-integer quotient below 256 lies to an
  // integer (at least 1 / 255).
  static V QuotientFloor255(V num, V den) {
    const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(num), _mm_max_ps(_mm_cvtepi32_ps(den), _mm_set1_ps(1.0f)));
    return _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
  }

  // floor(65535 / max(a, 1)) per 32-bit lane a <= 255: exact, since the
  // quotient is an integer or at least 1 / 255 from one, more than the
  // single-precision error.
  static V ReciprocalBelow65536(V a) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_set1_ps(65535.0f), _mm_max_ps(_mm_cvtepi32_ps(a), _mm_set1_ps(1.0f))));
  }
  using F = __m128;
  static constexpr bool kFma = false;  // no fused multiply-adds at this level
  // Division by an alpha through its single-precision reciprocal:
  // Inverse(a) = 1 / max(a, 1) per 32-bit lane; DivideFloor(x, Inverse(a))
  // = floor(x / a) for x < 256 * a. Exact: the product lies within 5e-5 of
  // x / a, which is an integer or at least 1 / 255 away from one, and the
  // 1/512 added before truncating lifts an integer quotient clear of the
  // errors without reaching the next integer.
  static F Inverse(V a) {
    return _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_cvtepi32_ps(a), _mm_set1_ps(1.0f)));
  }
  static V DivideFloor(V x, F inverse) {
    return _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), inverse), _mm_set1_ps(1.0f / 512)));
  }
};

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
