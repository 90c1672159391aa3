#pragma once
// Scalar row kernels: the reference arithmetic of every operation, one pixel
// at a time (BlendRules.h). Rows point at the first pixel of a run (4 bytes a
// pixel, selection masks 1 byte a pixel); n <= 0 does nothing. Only the
// destination row is written. `level` is the opacity (OpacityLevel).
//
//   BlendSynthScalarRow<Mode, kLock>(level, dst, under, over, mask, n)
//     edit application: the over pixel t is laid onto the backup pixel u (the
//     layer as it was before the edit) and the result replaces the
//     destination pixel, so applying an edit again gives the same pixels.
//     Where the edit lays nothing (its effective alpha is 0) the result is u,
//     every byte. A null over row writes nothing, a null under row reads
//     transparent black, a null mask row means no mask. kLock keeps every
//     destination alpha byte and takes only the colour bytes. In the
//     alpha-mask mode the alpha laid is AlphaMaskAlpha(e, u) and the colour t.
//   BltSynthScalarRow<Mode>(level, dst, src, clip, n)
//     layer composition: the source pixel is laid onto the destination pixel;
//     the clip row's alpha bytes (4 bytes a pixel) scale the source alpha. An
//     alpha-mask layer paints nothing: it masks the layer below it, which the
//     layer composition arranges (see MaskedComposition.h).
//   SubAlphaScalarRow(level, dst, under, over, n)
//     alpha subtraction: d = u's colour with alpha max(0, u.a - ScaleByLevel(t.a, level)).

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "compositing/BlendModes.h"
#include "compositing/BlendRules.h"
#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

template <class Mode>
inline void BlendColour(const uint8_t* top, const uint8_t* base, uint8_t* blend) {
  for (int c = 0; c < 3; ++c) blend[c] = static_cast<uint8_t>(Mode::Channel(base[c], top[c]));
}

template <class Mode, bool kLock>
void BlendSynthScalarRow(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                         const uint8_t* mask, int n) {
  if (over == nullptr) return;
  static constexpr uint8_t kZero[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const uint8_t* u = under != nullptr ? under + 4 * i : kZero;
    const uint8_t* t = over + 4 * i;
    uint8_t* d = dst + 4 * i;
    int e = mask != nullptr ? EffectiveAlpha(t[kA], mask[i], level) : EffectiveAlpha(t[kA], level);
    if constexpr (std::is_same_v<Mode, ModeAlphaMask>) e = AlphaMaskAlpha(e, u);
    uint8_t blend[3], y[4];
    BlendColour<Mode>(t, u, blend);
    OverPixel(t, blend, e, u, y);
    if constexpr (kLock) {
      std::memcpy(d, y, 3);
    } else {
      std::memcpy(d, y, 4);
    }
  }
}

template <class Mode>
void BltSynthScalarRow(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) return;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = dst + 4 * i;
    const uint8_t* t = src + 4 * i;
    const int e = clip != nullptr ? EffectiveAlpha(t[kA], clip[4 * i + kA], level)
                                  : EffectiveAlpha(t[kA], level);
    uint8_t blend[3];
    BlendColour<Mode>(t, d, blend);
    OverPixel(t, blend, e, d, d);
  }
}

inline void SubAlphaScalarRow(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                              int n) {
  if (over == nullptr) return;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = dst + 4 * i;
    if (under == nullptr) {
      std::memset(d, 0, 4);
      continue;
    }
    const uint8_t* u = under + 4 * i;
    const int a = u[kA] - ScaleByLevel(over[4 * i + kA], level);
    d[kB] = u[kB];
    d[kG] = u[kG];
    d[kR] = u[kR];
    d[kA] = static_cast<uint8_t>(a < 0 ? 0 : a);
  }
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
