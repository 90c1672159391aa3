#pragma once
// The arithmetic of the rows of MaskedRows.h: the scalar reference, one pixel
// at a time, and the vector groups for every instruction set (whole groups
// only: n a multiple of Isa::kPixels). Inline, in the kernel namespace of the
// build that includes them (KernelNamespace.h).

#include <cstdint>
#include <type_traits>

#include "compositing/BlendModes.h"
#include "compositing/BlendRules.h"
#include "compositing/KernelNamespace.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

template <class Mode>
void MaskedBltScalarRow(int level, int mask_level, uint8_t* dst, const uint8_t* src,
                        const uint8_t* mask, int n) {
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) return;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = dst + 4 * i;
    const uint8_t* t = src + 4 * i;
    const int e = EffectiveAlpha(t[kA], MaskValue(mask + 4 * i, mask_level), level);
    uint8_t blend[3];
    BlendColour<Mode>(t, d, blend);
    OverPixel(t, blend, e, d, d);
  }
}

// MaskValue of every pixel, before the mask layer's opacity: the darkest of
// the three colour bytes times the alpha byte.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V DarkestTimesAlpha32(V m) {
  const V byte = Isa::Set32(0xFF);
  const V g = Isa::Min16(Isa::Min16(Isa::And(m, byte), Isa::And(Isa::template Srli32<8>(m), byte)),
                         Isa::And(Isa::template Srli32<16>(m), byte));
  return Div255x32<Isa>(SmallProduct32<Isa>(g, AlphaOf32<Isa>(m)));
}

// kMaskScale: the mask layer's opacity is below 1; kScale: the layer's is.
// The mask values of a piece of the row go to a buffer in the first-level
// cache first, then the layer's composition row reads them as its gate: two
// short loops without a long chain of dependent steps each.
template <class Isa, class Mode, bool kMaskScale, bool kScale>
void MaskedBltGroupLoop(int level, int mask_level, uint8_t* dst, const uint8_t* src,
                        const uint8_t* mask, int n) {
  using V = typename Isa::V;
  constexpr int kPiece = 64;
  alignas(32) uint8_t gate[4 * kPiece];
  const V mlv = Isa::Set32(mask_level);
  for (int at = 0; at < n; at += kPiece) {
    const int len = n - at < kPiece ? n - at : kPiece;
    for (int i = 0; i < len; i += Isa::kPixels) {
      V g = DarkestTimesAlpha32<Isa>(Isa::Load(mask + 4 * (at + i)));
      if constexpr (kMaskScale) g = ScaleByLevel32<Isa>(g, mlv);
      Isa::Store(gate + 4 * i, Isa::template Slli32<24>(g));
    }
    BltSynthGroupLoop<Isa, Mode, true, kScale>(level, dst + 4 * at, src + 4 * at, gate, len);
  }
}

template <class Isa, class Mode>
void MaskedBltGroups(int level, int mask_level, uint8_t* dst, const uint8_t* src,
                     const uint8_t* mask, int n) {
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) return;  // paints nothing itself
  const bool scale = level != 65535, mask_scale = mask_level != 65535;
  if (mask_scale) {
    (scale ? &MaskedBltGroupLoop<Isa, Mode, true, true> : &MaskedBltGroupLoop<Isa, Mode, true, false>)(
        level, mask_level, dst, src, mask, n);
  } else {
    (scale ? &MaskedBltGroupLoop<Isa, Mode, false, true> : &MaskedBltGroupLoop<Isa, Mode, false, false>)(
        level, mask_level, dst, src, mask, n);
  }
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
