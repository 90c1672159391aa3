#pragma once
// SSE2 row kernels: the same operations as ScalarRows.h, four pixels (one
// 16-byte group) per step. The destination row must lie on a 16-byte
// boundary; kAligned says that the source rows (over and under, or the
// layer source) do too. The effective alpha and the blend colour are exactly
// the scalar ones; the over rule is CompositePixelPair. The last n & 3 pixels
// go to the scalar row of the same mode. Clip and mask rows may lie anywhere.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "compositing/BlendModes.h"
#include "compositing/CompositePixelPair.h"
#include "compositing/ScalarRows.h"

namespace cx::compositing {

template <bool kAligned>
inline __m128i LoadGroup(const uint8_t* p) {
  if constexpr (kAligned) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
}

// Effective alphas of a group from the alphas A in 32-bit lanes: trunc(A * op)
// in double, low 8 bits. `unit` (op == 1.0) gives A itself, as the product would.
inline __m128i EffectiveAlpha4(__m128i a, __m128d op, bool unit) {
  if (unit) return a;
  const __m128d lo = _mm_mul_pd(_mm_cvtepi32_pd(a), op);
  const __m128d hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(a, 8)), op);
  const __m128i e = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
  return _mm_and_si128(e, _mm_set1_epi32(0xFF));
}

// (A * m) >> 8 with four selection bytes, one per pixel; a byte of 255 keeps
// A (it multiplies by 256 instead), as SelectedAlpha does.
inline __m128i ScaleByMaskBytes(__m128i a, const uint8_t* mask) {
  int32_t bytes;
  std::memcpy(&bytes, mask, 4);
  const __m128i zero = _mm_setzero_si128();
  __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
  m = _mm_sub_epi32(m, _mm_cmpeq_epi32(m, _mm_set1_epi32(255)));
  return _mm_srli_epi32(_mm_mullo_epi16(a, m), 8);
}

// Replaces the alpha byte of every pixel of `px` by the 32-bit lanes of `e`.
inline __m128i WithAlphaBytes(__m128i px, __m128i e) {
  return _mm_or_si128(_mm_and_si128(px, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(e, 24));
}

inline bool AllOpaque(__m128i px) {
  const __m128i opaque = _mm_cmpeq_epi32(_mm_or_si128(px, _mm_set1_epi32(0x00FFFFFF)),
                                         _mm_set1_epi32(-1));
  return _mm_movemask_epi8(opaque) == 0xFFFF;
}

// Lays a group's top pairs onto four opaque bottom pixels and returns the
// four result pixels: per pixel exactly the scalar over rule (alpha 255 the
// top, alpha 0 the bottom, else (t * a + b * (255 - a)) >> 8, alpha 255).
inline __m128i OverOpaqueGroup(__m128i top_lo, __m128i top_hi, __m128i bottom, __m128i bottom_lo,
                               __m128i bottom_hi) {
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i a_lo = SpreadAlpha(top_lo);
  const __m128i a_hi = SpreadAlpha(top_hi);
  const __m128i s_lo = _mm_add_epi16(_mm_mullo_epi16(top_lo, a_lo),
                                     _mm_mullo_epi16(bottom_lo, _mm_sub_epi16(c255, a_lo)));
  const __m128i s_hi = _mm_add_epi16(_mm_mullo_epi16(top_hi, a_hi),
                                     _mm_mullo_epi16(bottom_hi, _mm_sub_epi16(c255, a_hi)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i r = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(s_lo, 8), _mm_srli_epi16(s_hi, 8)), alpha);
  const __m128i top = _mm_packus_epi16(top_lo, top_hi);
  const __m128i a = _mm_srli_epi32(top, 24);
  r = SelectLanes(_mm_cmpeq_epi32(a, _mm_set1_epi32(255)), top, r);
  return SelectLanes(_mm_cmpeq_epi32(a, _mm_setzero_si128()), bottom, r);
}

// Lays a group's top pairs onto its bottom pixels; the result as two pairs.
inline void OverGroup(__m128i top_lo, __m128i top_hi, __m128i bottom, __m128i bottom_lo,
                      __m128i bottom_hi, __m128i* out_lo, __m128i* out_hi) {
  if (AllOpaque(bottom)) {
    *out_lo = OverOpaqueBottomPair(top_lo, bottom_lo);
    *out_hi = OverOpaqueBottomPair(top_hi, bottom_hi);
  } else {
    *out_lo = CompositePixelPair(top_lo, bottom_lo);
    *out_hi = CompositePixelPair(top_hi, bottom_hi);
  }
}

// The same, the result as four pixels.
inline __m128i OverGroupPixels(__m128i top_lo, __m128i top_hi, __m128i bottom, __m128i bottom_lo,
                               __m128i bottom_hi) {
  if (AllOpaque(bottom)) return OverOpaqueGroup(top_lo, top_hi, bottom, bottom_lo, bottom_hi);
  return _mm_packus_epi16(CompositePixelPair(top_lo, bottom_lo),
                          CompositePixelPair(top_hi, bottom_hi));
}

// The blended pairs of a group: the top colours replaced by the mode's blend
// colours over the base pixels (or, for the alpha mask, the alpha replaced).
template <class Mode>
inline void BlendGroup(__m128i top, __m128i base, __m128i base_lo, __m128i base_hi,
                       __m128i* out_lo, __m128i* out_hi) {
  const __m128i zero = _mm_setzero_si128();
  (void)base;
  *out_lo = Mode::BlendPair(_mm_unpacklo_epi8(top, zero), base_lo);
  *out_hi = Mode::BlendPair(_mm_unpackhi_epi8(top, zero), base_hi);
}

template <class Mode, bool kLock, bool kAligned>
void BlendSynthVectorRow(const double* opacity, uint8_t* dst, const uint8_t* under,
                         const uint8_t* over, const uint8_t* mask, int n) {
  const __m128i zero = _mm_setzero_si128();
  const int groups = n >> 2;
  for (int g = 0; g < groups; ++g) {
    const double op = *opacity;
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i t = LoadGroup<kAligned>(over);
    const __m128i u = under != nullptr ? LoadGroup<kAligned>(under) : zero;
    __m128i a = _mm_srli_epi32(t, 24);
    if (mask != nullptr) a = ScaleByMaskBytes(a, mask);
    t = WithAlphaBytes(t, EffectiveAlpha4(a, _mm_set1_pd(op), op == 1.0));

    const __m128i u_lo = _mm_unpacklo_epi8(u, zero);
    const __m128i u_hi = _mm_unpackhi_epi8(u, zero);
    __m128i b_lo, b_hi;
    BlendGroup<Mode>(t, u, u_lo, u_hi, &b_lo, &b_hi);
    __m128i y;
    if (AllOpaque(u)) {
      // Step 1 gives opaque pixels, which step 2 takes as they are.
      y = OverOpaqueGroup(b_lo, b_hi, u, u_lo, u_hi);
    } else {
      // Pixels onto which nothing is laid keep their backup, every byte. The
      // alpha laid is e, or the alpha mask's own alpha.
      const __m128i laid = std::is_same_v<Mode, ModeAlphaMask>
                               ? _mm_srli_epi32(_mm_packus_epi16(b_lo, b_hi), 24)
                               : _mm_srli_epi32(t, 24);
      const __m128i none = _mm_cmpeq_epi32(laid, zero);
      if (_mm_movemask_epi8(none) == 0xFFFF) {
        y = u;
      } else {
        __m128i x_lo, x_hi;
        OverGroup(b_lo, b_hi, u, u_lo, u_hi, &x_lo, &x_hi);
        y = OverGroupPixels(x_lo, x_hi, d, _mm_unpacklo_epi8(d, zero), _mm_unpackhi_epi8(d, zero));
        y = SelectLanes(none, u, y);
      }
    }
    if constexpr (kLock) {
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      y = _mm_or_si128(_mm_andnot_si128(alpha, y), _mm_and_si128(alpha, d));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(dst), y);

    dst += 16;
    over += 16;
    if (under != nullptr) under += 16;
    if (mask != nullptr) mask += 4;
  }
  BlendSynthScalarRow<Mode, kLock>(opacity, dst, under, over, mask, n & 3);
}

template <class Mode, bool kAligned>
void BltSynthVectorRow(const double* opacity, uint8_t* dst, const uint8_t* src,
                       const uint8_t* clip, int n) {
  const __m128i zero = _mm_setzero_si128();
  const int groups = n >> 2;
  for (int g = 0; g < groups; ++g) {
    const double op = *opacity;
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i t = LoadGroup<kAligned>(src);
    __m128i a = _mm_srli_epi32(t, 24);
    if (clip != nullptr) {
      const __m128i ca = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(clip)), 24);
      a = _mm_srli_epi32(_mm_mullo_epi16(a, ca), 8);
    }
    const __m128i e = EffectiveAlpha4(a, _mm_set1_pd(op), op == 1.0);
    t = WithAlphaBytes(t, e);
    const int e_max = _mm_movemask_epi8(_mm_cmpeq_epi32(e, _mm_set1_epi32(255)));
    if (std::is_same_v<Mode, ModeNorm> && e_max == 0xFFFF) {
      _mm_store_si128(reinterpret_cast<__m128i*>(dst), t);  // the top pixels as they are
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(e, zero)) != 0xFFFF ||
               _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(d, 24), zero)) != 0) {
      // (Transparent tops over pixels that are not transparent change nothing.)
      const __m128i d_lo = _mm_unpacklo_epi8(d, zero);
      const __m128i d_hi = _mm_unpackhi_epi8(d, zero);
      __m128i b_lo, b_hi;
      BlendGroup<Mode>(t, d, d_lo, d_hi, &b_lo, &b_hi);
      const __m128i y = OverGroupPixels(b_lo, b_hi, d, d_lo, d_hi);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst), y);
    }

    dst += 16;
    src += 16;
    if (clip != nullptr) clip += 16;
  }
  BltSynthScalarRow<Mode>(opacity, dst, src, clip, n & 3);
}

}  // namespace cx::compositing
