#pragma once
// Vector row kernels, one template for every instruction set (IsaSse2.h,
// IsaAvx2.h): the operations of ScalarRows.h on Isa::kPixels pixels per step,
// storing exactly the scalar rows' bytes. They take whole groups only: n is a
// multiple of Isa::kPixels (the row dispatch gives the rest to a narrower
// row). Rows may lie at any 4-byte position.
//
// Each group is sorted once, by the effective alphas and the base alphas, into
// the cheapest path that gives the exact result:
//   nothing laid (every e is 0)   the base as it is;
//   opaque base                   c' = Div255(B * e + b * (255 - e)), alpha 255;
//                                 "norm" with every e 255: the top as it is;
//   transparent base              the top colour with alpha e (base where e is 0);
//   otherwise                     the whole over rule, dividing by the result
//                                 alpha through the integer reciprocal table.

#include <cstdint>
#include <type_traits>

#include "compositing/BlendModes.h"
#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"
#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

// ---- 32-bit lanes, one per pixel, each holding a value below 65536 ----

template <class Isa, class V = typename Isa::V>
inline V Div255x32(V x) {
  const V y = Isa::Add32(x, Isa::Set32(128));
  return Isa::template Srli32<8>(Isa::Add32(y, Isa::template Srli32<8>(y)));
}

// Products of two lanes below 256 (the upper 16 bits of every lane are 0).
template <class Isa, class V = typename Isa::V>
inline V SmallProduct32(V a, V b) { return Isa::Mullo16(a, b); }

// ScaleByLevel for every lane.
template <class Isa, class V = typename Isa::V>
inline V ScaleByLevel32(V a, int level) {
  const V l = Isa::Set32(level);
  const V product = Isa::Or(Isa::Mullo16(a, l), Isa::template Slli32<16>(Isa::Mulhi16(a, l)));
  const V y = Isa::Add32(product, Isa::Set32(32767));
  return Isa::template Srli32<16>(
      Isa::Add32(Isa::Add32(y, Isa::template Srli32<16>(y)), Isa::Set32(1)));
}

template <class Isa, class V = typename Isa::V>
inline V AlphaOf32(V px) { return Isa::template Srli32<24>(px); }

// AlphaMaskAlpha for every pixel: e the effective alphas, base the pixels.
template <class Isa, class V = typename Isa::V>
inline V AlphaMaskAlpha32(V e, V base) {
  const V byte = Isa::Set32(0xFF);
  const V g = Isa::Min16(Isa::Min16(Isa::And(base, byte), Isa::And(Isa::template Srli32<8>(base), byte)),
                         Isa::And(Isa::template Srli32<16>(base), byte));
  const V a = Div255x32<Isa>(SmallProduct32<Isa>(Div255x32<Isa>(SmallProduct32<Isa>(g, e)), AlphaOf32<Isa>(base)));
  return Isa::AndNot(Isa::CmpEq32(g, byte), a);
}

// ---- the over rule on a register of pixels ----

// Colour lanes from `colour`, alpha lanes (3 and 7 of every 128 bits) from `alpha`.
template <class Isa, class V = typename Isa::V>
inline V WithAlphaLanes(V colour, V alpha) { return Isa::Select(Isa::AlphaLanes16(), alpha, colour); }

// Opaque base: Div255(B * e + b * (255 - e)), alpha 255.
template <class Isa, class V = typename Isa::V>
inline V OverOpaqueBase(V blend, V base, V e) {
  const V c255 = Isa::Set16(255);
  const V x = Isa::Add16(Isa::Mullo16(blend, e), Isa::Mullo16(base, Isa::Sub16(c255, e)));
  return WithAlphaLanes<Isa>(Div255x16<Isa>(x), c255);
}

// The whole rule for one widened half. r_lo/r_hi: the reciprocals of the
// result alphas spread over each pixel's lanes (low and high 16 bits).
template <class Isa, class Mode, class V = typename Isa::V>
inline V OverGeneral(V top, V blend, V base, V r_lo, V r_hi) {
  const V c255 = Isa::Set16(255);
  const V e = Isa::template Shuffle16<0xFF>(top);
  const V ab = Isa::template Shuffle16<0xFF>(base);
  const V w = Div255x16<Isa>(Isa::Mullo16(ab, Isa::Sub16(c255, e)));
  const V ra = Isa::Add16(e, w);
  V t = top;
  if constexpr (!Mode::kKeepsTop) {
    t = Div255x16<Isa>(Isa::Add16(Isa::Mullo16(Isa::Sub16(c255, ab), top), Isa::Mullo16(ab, blend)));
  }
  const V p = Isa::Add16(Isa::Mullo16(t, e), Isa::Mullo16(base, w));
  const V x = Isa::Add16(p, Isa::template Srli16<1>(ra));
  // floor(x * r / 2^24) with r = r_hi * 2^16 + r_lo; the sum stays below 2^16.
  const V c = Isa::template Srli16<8>(Isa::Add16(Isa::Mullo16(x, r_hi), Isa::Mulhi16(x, r_lo)));
  return WithAlphaLanes<Isa>(c, ra);
}

// Lays the top pixels with effective alphas e (32-bit lanes) onto the base
// pixels and returns the result pixels.
template <class Isa, class Mode, class V = typename Isa::V>
inline V ComposeGroup(V top, V base, V e) {
  const V zero = Isa::Zero();
  const V e_zero = Isa::CmpEq32(e, zero);
  if (Isa::All(e_zero)) return base;
  const V te = Isa::Or(Isa::And(top, Isa::Set32(0x00FFFFFF)), Isa::template Slli32<24>(e));
  const V ab = AlphaOf32<Isa>(base);
  const V c255 = Isa::Set32(255);
  if (Isa::All(Isa::CmpEq32(ab, c255))) {
    if (Mode::kKeepsTop && Isa::All(Isa::CmpEq32(e, c255))) return te;
    const PixelPairs<Isa> p{te, base, Isa::WidenLo(te), Isa::WidenHi(te), Isa::WidenLo(base),
                            Isa::WidenHi(base)};
    V b_lo, b_hi;
    Mode::template Blend<Isa>(p, &b_lo, &b_hi);
    const V lo = OverOpaqueBase<Isa>(b_lo, p.base_lo, Isa::template Shuffle16<0xFF>(p.top_lo));
    const V hi = OverOpaqueBase<Isa>(b_hi, p.base_hi, Isa::template Shuffle16<0xFF>(p.top_hi));
    return Isa::Narrow(lo, hi);
  }
  if (Isa::All(Isa::CmpEq32(ab, zero))) return Isa::Select(e_zero, base, te);

  const PixelPairs<Isa> p{te, base, Isa::WidenLo(te), Isa::WidenHi(te), Isa::WidenLo(base),
                          Isa::WidenHi(base)};
  V b_lo = p.top_lo, b_hi = p.top_hi;
  if constexpr (!Mode::kKeepsTop) Mode::template Blend<Isa>(p, &b_lo, &b_hi);
  // The result alphas once more per pixel, to look up their reciprocals.
  const V ra = Isa::Add32(e, Div255x32<Isa>(SmallProduct32<Isa>(ab, Isa::Sub32(c255, e))));
  const V r = Isa::Gather32(g_alpha_reciprocals, ra);
  const V r_lo = Isa::UnpackLo32(r, r), r_hi = Isa::UnpackHi32(r, r);
  const V lo = OverGeneral<Isa, Mode>(p.top_lo, b_lo, p.base_lo, Isa::template Shuffle16<0x00>(r_lo),
                                      Isa::template Shuffle16<0x55>(r_lo));
  const V hi = OverGeneral<Isa, Mode>(p.top_hi, b_hi, p.base_hi, Isa::template Shuffle16<0x00>(r_hi),
                                      Isa::template Shuffle16<0x55>(r_hi));
  return Isa::Select(e_zero, base, Isa::Narrow(lo, hi));
}

// Effective alphas of a register of top pixels: gate (32-bit lanes, or none)
// and opacity level.
template <class Isa>
inline typename Isa::V EffectiveAlpha32(typename Isa::V top, const typename Isa::V* gate, int level) {
  typename Isa::V a = AlphaOf32<Isa>(top);
  if (gate != nullptr) a = Div255x32<Isa>(SmallProduct32<Isa>(a, *gate));
  if (level != 65535) a = ScaleByLevel32<Isa>(a, level);
  return a;
}

// ---- rows (whole groups) ----

template <class Isa, class Mode, bool kLock>
void BlendSynthGroups(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                      const uint8_t* mask, int n) {
  using V = typename Isa::V;
  constexpr int kStep = Isa::kPixels;
  for (int i = 0; i < n; i += kStep) {
    const V t = Isa::Load(over + 4 * i);
    const V u = under != nullptr ? Isa::Load(under + 4 * i) : Isa::Zero();
    V e;
    if (mask != nullptr) {
      const V m = Isa::LoadBytes(mask + i);
      e = EffectiveAlpha32<Isa>(t, &m, level);
    } else {
      e = EffectiveAlpha32<Isa>(t, nullptr, level);
    }
    if constexpr (std::is_same_v<Mode, ModeAlphaMask>) e = AlphaMaskAlpha32<Isa>(e, u);
    V r = ComposeGroup<Isa, Mode>(t, u, e);
    if constexpr (kLock) {
      const V alpha = Isa::Set32(static_cast<int>(0xFF000000u));
      r = Isa::Select(alpha, Isa::Load(dst + 4 * i), r);
    }
    Isa::Store(dst + 4 * i, r);
  }
}

template <class Isa, class Mode>
void BltSynthGroups(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  using V = typename Isa::V;
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) return;  // paints nothing itself
  constexpr int kStep = Isa::kPixels;
  for (int i = 0; i < n; i += kStep) {
    const V t = Isa::Load(src + 4 * i);
    V e;
    if (clip != nullptr) {
      const V c = AlphaOf32<Isa>(Isa::Load(clip + 4 * i));
      e = EffectiveAlpha32<Isa>(t, &c, level);
    } else {
      e = EffectiveAlpha32<Isa>(t, nullptr, level);
    }
    if (Isa::All(Isa::CmpEq32(e, Isa::Zero()))) continue;
    Isa::Store(dst + 4 * i, ComposeGroup<Isa, Mode>(t, Isa::Load(dst + 4 * i), e));
  }
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
