#pragma once
// Scalar row kernels: the reference arithmetic of every operation, one pixel
// at a time. Rows point at the first pixel of a run (4 bytes a pixel, masks 1
// byte a pixel); n <= 0 does nothing. Only the destination row is written.
//
//   BlendSynthScalarRow<Mode, kLock>(opacity, dst, under, over, mask, n)
//     edit application: X = over(blend(u, t), e, u); d = over(X, X.a, d).
//     Where the edit lays nothing onto the backup (e, or the alpha mask's
//     alpha, is 0) the pixel is the backup u itself, every byte: the edit
//     leaves pixels it does not cover as they were, colour bytes under alpha
//     0 and partly transparent pixels included.
//     A null over row writes nothing, a null under row reads transparent black,
//     a null mask row means no mask. kLock keeps every destination alpha byte.
//   BltSynthScalarRow<Mode>(opacity, dst, src, clip, n)
//     layer composition: d = over(blend(d, t), e, d); the clip row's alpha
//     bytes (4 bytes a pixel) scale the source alpha.
//   SubAlphaScalarRow(opacity, dst, under, over, n)
//     alpha subtraction: d = u's colour with alpha max(0, u.a - trunc(t.a * opacity)).

#include <cstdint>
#include <cstring>

#include "compositing/BlendRules.h"

namespace cx::compositing {

template <class Mode, bool kLock>
void BlendSynthScalarRow(const double* opacity, uint8_t* dst, const uint8_t* under,
                         const uint8_t* over, const uint8_t* mask, int n) {
  if (over == nullptr) return;
  const double op = *opacity;
  static constexpr uint8_t kZero[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const uint8_t* u = under != nullptr ? under + 4 * i : kZero;
    uint8_t* d = dst + 4 * i;
    uint8_t top[4];
    std::memcpy(top, over + 4 * i, 4);
    top[kA] = static_cast<uint8_t>(mask != nullptr ? SelectedAlpha(top[kA], mask[i], op)
                                                   : EffectiveAlpha(top[kA], op));
    Mode::BlendPixel(top, u);
    uint8_t y[4];
    if (top[kA] == 0) {
      std::memcpy(y, u, 4);
    } else {
      uint8_t x[4];
      OverPixel(top, top[kA], u, x);
      OverPixel(x, x[kA], d, y);
    }
    if constexpr (kLock) {
      d[kB] = y[kB];
      d[kG] = y[kG];
      d[kR] = y[kR];
    } else {
      std::memcpy(d, y, 4);
    }
  }
}

template <class Mode>
void BltSynthScalarRow(const double* opacity, uint8_t* dst, const uint8_t* src,
                       const uint8_t* clip, int n) {
  const double op = *opacity;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = dst + 4 * i;
    uint8_t top[4];
    std::memcpy(top, src + 4 * i, 4);
    top[kA] = static_cast<uint8_t>(clip != nullptr
                                       ? EffectiveAlpha(top[kA], clip[4 * i + kA], op)
                                       : EffectiveAlpha(top[kA], op));
    Mode::BlendPixel(top, d);
    OverPixel(top, top[kA], d, d);
  }
}

inline void SubAlphaScalarRow(const double* opacity, uint8_t* dst, const uint8_t* under,
                              const uint8_t* over, int n) {
  if (over == nullptr) return;
  const double op = *opacity;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = dst + 4 * i;
    if (under == nullptr) {
      std::memset(d, 0, 4);
      continue;
    }
    const uint8_t* u = under + 4 * i;
    const int a = u[kA] - TruncLow8(over[4 * i + kA] * op);
    d[kB] = u[kB];
    d[kG] = u[kG];
    d[kR] = u[kR];
    d[kA] = static_cast<uint8_t>(a < 0 ? 0 : a);
  }
}

}  // namespace cx::compositing
