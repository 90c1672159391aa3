#pragma once
// The AVX2 register (8 pixels) with the operations of IsaSse2.h, and the
// single-precision operations with fused multiply-adds that the rows use
// where kFma is set. Included only by the translation unit built with AVX2
// and FMA enabled.

#include <immintrin.h>

#include <cstdint>

#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

struct IsaAvx2 {
  using V = __m256i;
  static constexpr int kPixels = 8;

  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V LoadBytes(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }

  static V Zero() { return _mm256_setzero_si256(); }
  // The rules' constants come from memory. GCC builds a broadcast constant
  // from a general register (mov, vmovd, vpbroadcastd: three operations, one
  // of them on the shuffle port) and, where the loop has no register left to
  // keep it in, builds it again in every group; a broadcast from memory is a
  // single load, and a spilled one comes back with a single load too. Other
  // values, and any value where the compiler does not see it as a constant,
  // take the intrinsic.
  static V Set16(int x) {
    if (__builtin_constant_p(x)) return Set32(static_cast<int>((static_cast<uint32_t>(x) & 0xFFFFu) * 0x10001u));
    return _mm256_set1_epi16(static_cast<short>(x));
  }
  static V Set32(int x) {
    if (__builtin_constant_p(x)) {
      switch (x) {
        case 1: return Broadcast32<1>();
        case 128: return Broadcast32<128>();
        case 255: return Broadcast32<255>();
        case 257: return Broadcast32<257>();
        case 0xFFFF: return Broadcast32<0xFFFF>();
        case 32767: return Broadcast32<32767>();
        case 0x00FFFFFF: return Broadcast32<0x00FFFFFF>();
        case 0x00010001: return Broadcast32<0x00010001>();
        case 0x00800080: return Broadcast32<0x00800080>();
        case 0x00FF00FF: return Broadcast32<0x00FF00FF>();
        case 0x01010101: return Broadcast32<0x01010101>();
        case static_cast<int>(0xFF000000u): return Broadcast32<static_cast<int>(0xFF000000u)>();
      }
    }
    return _mm256_set1_epi32(x);
  }
  // Hidden, so the load addresses it directly rather than through the
  // library's offset table.
  template <int kX>
  struct [[gnu::visibility("hidden")]] Constant32 {
    static constexpr int kValue = kX;
  };
  // The asm keeps the compiler from turning the load back into a register
  // broadcast; it reads only the constant, so it is hoisted like any load.
  template <int kX>
  static V Broadcast32() {
    V r;
    asm("vpbroadcastd %1, %0" : "=x"(r) : "m"(Constant32<kX>::kValue));
    return r;
  }
  static V AlphaLanes16() { return _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)); }

  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
  static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  static V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  template <int n>
  static V Srli16(V a) { return _mm256_srli_epi16(a, n); }
  template <int n>
  static V Slli16(V a) { return _mm256_slli_epi16(a, n); }

  static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  template <int n>
  static V Srli32(V a) { return _mm256_srli_epi32(a, n); }
  template <int n>
  static V Slli32(V a) { return _mm256_slli_epi32(a, n); }

  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Select(V mask, V if_set, V if_clear) { return _mm256_blendv_epi8(if_clear, if_set, mask); }
  static bool All(V mask) { return _mm256_movemask_epi8(mask) == -1; }
  static bool Any(V mask) { return _mm256_movemask_epi8(mask) != 0; }
  static bool AllAlphaZero(V px) {
    return _mm256_testz_si256(px, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
  }
  static bool AllAlphaFull(V px) {
    return _mm256_testc_si256(px, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
  }

  static V WidenLo(V a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  static V WidenHi(V a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
  static V Narrow(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
  static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  template <class Lane>
  CX_KERNEL_INLINE static V FromLanes64(Lane f) { return _mm256_setr_epi64x(f(0), f(1), f(2), f(3)); }
  // The pixels that end a row of whole groups and m (1..7) more, in one
  // register: the last m lanes of `end` (the group ending at the row's end)
  // after the last 8 - m lanes of `prev` (the last whole group).
  static V JoinTail(V prev, V end, int m) {
    const V from = _mm256_add_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(prev, from), end,
                              _mm256_cmpgt_epi32(from, _mm256_set1_epi32(7)));
  }
  static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  template <int imm>
  static V Shuffle16(V a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, imm), imm); }

  // Byte c of every pixel alone in its 32-bit lane: one byte shuffle, which
  // runs beside the arithmetic rather than on its ports.
  template <int c>
  static V Channel32(V px) {
    constexpr char z = -128;  // a byte of 0
    return _mm256_shuffle_epi8(px, _mm256_setr_epi8(c, z, z, z, 4 + c, z, z, z, 8 + c, z, z, z, 12 + c, z, z, z,
                                                    c, z, z, z, 4 + c, z, z, z, 8 + c, z, z, z, 12 + c, z, z, z));
  }
  // The pixels whose blue, green, red and alpha bytes are the 32-bit lanes
  // (each 0..255) of b, g, r and a: packed to bytes channel by channel within
  // each 128-bit half, then each half's four-by-four bytes transposed.
  static V PackChannels32(V b, V g, V r, V a) {
    const V bytes = _mm256_packus_epi16(_mm256_packus_epi32(b, g), _mm256_packus_epi32(r, a));
    return _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                                       0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  }

  static V QuotientFloor255(V num, V den) {
    const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(num),
                                   _mm256_max_ps(_mm256_cvtepi32_ps(den), _mm256_set1_ps(1.0f)));
    return _mm256_cvttps_epi32(_mm256_min_ps(q, _mm256_set1_ps(255.0f)));
  }

  // floor(65535 / max(a, 1)) per 32-bit lane a <= 255: exact, since the
  // quotient is an integer or at least 1 / 255 from one, more than the
  // single-precision error.
  static V ReciprocalBelow65536(V a) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(65535.0f), _mm256_max_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(1.0f))));
  }
  using F = __m256;
  // Single-precision lanes. The fused multiply-adds need FMA, which the
  // dispatch requires with AVX2 (every processor with AVX2 we know has it).
  static constexpr bool kFma = true;
  static F SetF(float x) { return _mm256_set1_ps(x); }
  static F ToFloat(V a) { return _mm256_cvtepi32_ps(a); }
  static V TruncF(F a) { return _mm256_cvttps_epi32(a); }
  static F FloorF(F a) { return _mm256_floor_ps(a); }
  static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
  static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
  static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static F MinF(F a, F b) { return _mm256_min_ps(a, b); }
  static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }
  static F Fma(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }    // a * b + c, one rounding
  static F Fnma(F a, F b, F c) { return _mm256_fnmadd_ps(a, b, c); }  // c - a * b, one rounding
  static F Inverse(V a) {
    return _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(1.0f)));
  }
  static V DivideFloor(V x, F inverse) {
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), inverse), _mm256_set1_ps(1.0f / 512)));
  }
};

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
