#pragma once
// Vector row kernels, one template for every instruction set (IsaSse2.h,
// IsaAvx2.h): the operations of ScalarRows.h on Isa::kPixels pixels per step,
// storing exactly the scalar rows' bytes. They take whole groups only: n is a
// multiple of Isa::kPixels (the row dispatch gives the rest to a narrower
// row), except BlendSynthGroups with kEndGroup, which ends a row of at least
// one group with a group that overlaps the one before. Rows may lie at any
// 4-byte position.
//
// Each group is sorted once, by the effective alphas and the base alphas, into
// the cheapest path that gives the exact result:
//   nothing laid (every e is 0)   the base as it is;
//   opaque base                   c' = Div255(B * e + b * (255 - e)), alpha 255;
//                                 a top-keeping mode with every e 255: the top;
//   transparent base              the top colour with alpha e (base where e is 0);
//   otherwise                     the whole over rule: for the modes with a
//                                 rule per 16-bit lane and soft light two
//                                 channels at a time, dividing by the result alpha in
//                                 integers; for the others one channel at a
//                                 time, dividing through its reciprocal
//                                 (burn and dodge in single precision where
//                                 the instruction set has fused
//                                 multiply-adds).
// Each row is compiled once per combination of gate (mask or clip) and
// opacity (1 or less), so the loops test neither.

#include <cstdint>
#include <type_traits>

#include "compositing/BlendModes.h"
#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"
#include "compositing/KernelNamespace.h"
#include "compositing/RowDispatch.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

// ---- 32-bit lanes, one per pixel, each holding a value below 65536 ----

// ((x + 128) * 257) >> 16 in the low half of each lane; the high half stays 0.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V Div255x32(V x) {
  return Isa::Mulhi16(Isa::Add32(x, Isa::Set32(128)), Isa::Set32(257));
}

// Products of two lanes below 256 (the upper 16 bits of every lane are 0).
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V SmallProduct32(V a, V b) { return Isa::Mullo16(a, b); }

// ScaleByLevel for every lane.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V ScaleByLevel32(V a, V level) {
  const V product = Isa::Or(Isa::Mullo16(a, level), Isa::template Slli32<16>(Isa::Mulhi16(a, level)));
  const V y = Isa::Add32(product, Isa::Set32(32767));
  return Isa::template Srli32<16>(
      Isa::Add32(Isa::Add32(y, Isa::template Srli32<16>(y)), Isa::Set32(1)));
}

template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V AlphaOf32(V px) { return Isa::template Srli32<24>(px); }

// AlphaMaskAlpha for every pixel: e the effective alphas, base the pixels.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V AlphaMaskAlpha32(V e, V base) {
  const V byte = Isa::Set32(0xFF);
  const V g = Isa::Min16(Isa::Min16(Isa::And(base, byte), Isa::And(Isa::template Srli32<8>(base), byte)),
                         Isa::And(Isa::template Srli32<16>(base), byte));
  const V a = Div255x32<Isa>(SmallProduct32<Isa>(Div255x32<Isa>(SmallProduct32<Isa>(g, e)), AlphaOf32<Isa>(base)));
  return Isa::AndNot(Isa::CmpEq32(g, byte), a);
}

// ---- the over rule on a register of pixels ----

// Opaque base, one widened half: Div255(B * e + b * (255 - e)); the alpha
// lanes are set afterwards.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V OverOpaqueBase(V blend, V base, V e) {
  const V x = Isa::Add16(Isa::Mullo16(blend, e), Isa::Mullo16(base, Isa::Sub16(Isa::Set16(255), e)));
  return Div255x16<Isa>(x);
}

// The top weighted with the blend colour by the base alpha, for every
// channel at once in the widened 16-bit form: Div255((255 - ab) * t + ab * B)
// (at most 65025 before the division). The alpha bytes of the result are
// unspecified.
template <class Isa, class Mode, class V = typename Isa::V>
CX_KERNEL_INLINE V WeightedBlend(V te, V base) {
  const PixelPairs<Isa> p{te, base, Isa::WidenLo(te), Isa::WidenHi(te), Isa::WidenLo(base),
                          Isa::WidenHi(base)};
  V b_lo, b_hi;
  Mode::template Blend<Isa>(p, &b_lo, &b_hi);
  auto half = [](V t, V b, V blend) {
    const V ab = Isa::template Shuffle16<0xFF>(b);
    return Div255x16<Isa>(Isa::Add16(Isa::Mullo16(Isa::Sub16(Isa::Set16(255), ab), t),
                                     Isa::Mullo16(ab, blend)));
  };
  return Isa::Narrow(half(p.top_lo, p.base_lo, b_lo), half(p.top_hi, p.base_hi, b_hi));
}

// The whole rule, one channel per step in the pixels' 32-bit lanes: the top
// weighted with the blend colour by the base alpha (WeightedBlend, or per
// channel where the mode blends per channel), the weighted sum with the base,
// and the division by the result alpha through its reciprocal.
template <class Isa, class Mode, class V = typename Isa::V>
CX_KERNEL_INLINE V OverGeneral(V te, V base, V e) {
  const V ab = AlphaOf32<Isa>(base);
  const V w = Div255x32<Isa>(SmallProduct32<Isa>(ab, Isa::Sub32(Isa::Set32(255), e)));
  const V ra = Isa::Add32(e, w);
  const V half = Isa::template Srli32<1>(ra);
  const typename Isa::F inverse = Isa::Inverse(ra);
  V top = te;
  if constexpr (!Mode::kKeepsTop && !Mode::kChannelBlend) top = WeightedBlend<Isa, Mode>(te, base);
  auto channel = [&]<int c>() {
    V t = Isa::template Channel32<c>(top);
    const V b = Isa::template Channel32<c>(base);
    if constexpr (!Mode::kKeepsTop && Mode::kChannelBlend) {
      const V blend = Mode::template BlendChannel<Isa>(t, b);
      t = Div255x32<Isa>(Isa::Add32(SmallProduct32<Isa>(Isa::Sub32(Isa::Set32(255), ab), t),
                                    SmallProduct32<Isa>(ab, blend)));
    }
    const V p = Isa::Add32(SmallProduct32<Isa>(t, e), SmallProduct32<Isa>(b, w));
    return Isa::DivideFloor(Isa::Add32(p, half), inverse);
  };
  return Isa::PackChannels32(channel.template operator()<0>(), channel.template operator()<1>(),
                             channel.template operator()<2>(), ra);
}

// Round(y / 255) for single-precision lanes holding integers 0..65535. The
// fused multiply-add adds 1.5 * 2^23, where the lanes' unit is 1, so its one
// rounding gives the integer nearest to y * (1/255); taking the constant off
// again is exact. y / 255 is never half-way between integers (255 is odd) and
// lies at least 1/510 from such a point, while y * (1/255 rounded) lies
// within 1.6e-5 of it: the nearest integers agree.
template <class Isa, class F = typename Isa::F>
CX_KERNEL_INLINE F Div255F(F y) {
  const F shift = Isa::SetF(12582912.0f);
  return Isa::SubF(Isa::Fma(y, Isa::SetF(1.0f / 255), shift), shift);
}

// floor(x / a) for single-precision lanes holding integers x < 256 * a,
// given inverse = Isa::Inverse(a): as Isa::DivideFloor, with the product and
// the sum rounded once (so within 3e-5 of x / a + 1/512).
template <class Isa, class V = typename Isa::V, class F = typename Isa::F>
CX_KERNEL_INLINE V DivideFloorF(F x, F inverse) {
  return Isa::TruncF(Isa::Fma(x, inverse, Isa::SetF(1.0f / 512)));
}

// The whole rule for the modes that blend per channel (burn, dodge) where
// the instruction set has fused multiply-adds: one channel per step, every
// value in single-precision lanes from the blend on. Each product and sum up
// to the last division is an integer below 2^24, so exact; the two
// roundings are Div255F and DivideFloorF. Fewer instructions than
// OverGeneral, which converts between integer and float lanes per channel.
template <class Isa, class Mode, class V = typename Isa::V>
CX_KERNEL_INLINE V OverGeneralFloat(V te, V base, V e) {
  using F = typename Isa::F;
  const V ab = AlphaOf32<Isa>(base);
  const V w = Div255x32<Isa>(SmallProduct32<Isa>(ab, Isa::Sub32(Isa::Set32(255), e)));
  const V ra = Isa::Add32(e, w);
  const F inverse = Isa::Inverse(ra);
  const F ab_f = Isa::ToFloat(ab), iab_f = Isa::SubF(Isa::SetF(255.0f), ab_f);
  const F e_f = Isa::ToFloat(e), w_f = Isa::ToFloat(w);
  const F half_f = Isa::ToFloat(Isa::template Srli32<1>(ra));
  auto channel = [&]<int c>() {
    const F t_f = Isa::ToFloat(Isa::template Channel32<c>(te));
    const F b_f = Isa::ToFloat(Isa::template Channel32<c>(base));
    const F blend = Mode::template BlendChannelF<Isa>(t_f, b_f);
    const F tw = Div255F<Isa>(Isa::Fma(ab_f, blend, Isa::MulF(iab_f, t_f)));
    return DivideFloorF<Isa>(Isa::Fma(tw, e_f, Isa::Fma(b_f, w_f, half_f)), inverse);
  };
  return Isa::PackChannels32(channel.template operator()<0>(), channel.template operator()<1>(),
                             channel.template operator()<2>(), ra);
}

// floor(x / a) for 16-bit lanes x (0..65535) and a (1..255), given
// m = floor(65535 / a) in the same lanes (Isa::ReciprocalBelow65536): the
// high half of x * m is the quotient or one less (m lies within 1 below
// 65536 / a, so x * m / 65536 lies less than x / 65536 <= 1 below x / a),
// and one step of the remainder (below 2a) mends it.
template <class Isa, class V = typename Isa::V>
CX_KERNEL_INLINE V Quotient16(V x, V a, V m) {
  const V q = Isa::Mulhi16(x, m);
  const V r = Isa::Sub16(x, Isa::Mullo16(q, a));
  return Isa::Sub16(q, Isa::CmpGt16(r, Isa::Sub16(a, Isa::Set16(1))));
}

// The whole rule for the modes that blend in 16-bit lanes (or give the blend
// of whole pixels, kSplitBlend), with the pixels' channels split into two
// registers of 16-bit lanes: blue and red (the
// bytes 0 and 2 of each pixel), green and alpha (bytes 1 and 3). Every step
// up to the division works on both at once (x = T * e + b * w + a / 2 stays
// within 255 * a + 127), and the division by the result alpha a is exact in
// integers (Quotient16). The alpha lanes carry garbage until the result
// alpha replaces them.
template <class Isa, class Mode, class V = typename Isa::V>
CX_KERNEL_INLINE V OverGeneralSplit(V te, V base, V e) {
  const V low_bytes = Isa::Set32(0x00FF00FF);
  const V c255 = Isa::Set16(255);
  const V t_br = Isa::And(te, low_bytes), t_ga = Isa::And(Isa::template Srli32<8>(te), low_bytes);
  const V b_br = Isa::And(base, low_bytes), b_ga = Isa::And(Isa::template Srli32<8>(base), low_bytes);
  const V e2 = Isa::Or(e, Isa::template Slli32<16>(e));
  const V ab = AlphaOf32<Isa>(base);
  const V ab2 = Isa::Or(ab, Isa::template Slli32<16>(ab));
  const V w2 = Div255x16<Isa>(Isa::Mullo16(ab2, Isa::Sub16(c255, e2)));
  const V ra2 = Isa::Add16(e2, w2);
  V tw_br = t_br, tw_ga = t_ga;
  if constexpr (Mode::kSplitBlend) {
    const V iab2 = Isa::Sub16(c255, ab2);
    const V blend = Mode::template BlendPixels<Isa>(te, base);
    const V blend_br = Isa::And(blend, low_bytes), blend_ga = Isa::And(Isa::template Srli32<8>(blend), low_bytes);
    tw_br = Div255x16<Isa>(Isa::Add16(Isa::Mullo16(iab2, t_br), Isa::Mullo16(ab2, blend_br)));
    tw_ga = Div255x16<Isa>(Isa::Add16(Isa::Mullo16(iab2, t_ga), Isa::Mullo16(ab2, blend_ga)));
  } else if constexpr (!Mode::kKeepsTop) {
    const V iab2 = Isa::Sub16(c255, ab2);
    auto weigh = [&](V t, V b) {
      const V blend = Mode::template BlendLanes<Isa>(t, b);
      return Div255x16<Isa>(Isa::Add16(Isa::Mullo16(iab2, t), Isa::Mullo16(ab2, blend)));
    };
    tw_br = weigh(t_br, b_br);
    tw_ga = weigh(t_ga, b_ga);
  }
  const V half2 = Isa::template Srli16<1>(ra2);
  const V x_br = Isa::Add16(Isa::Add16(Isa::Mullo16(tw_br, e2), Isa::Mullo16(b_br, w2)), half2);
  const V x_ga = Isa::Add16(Isa::Add16(Isa::Mullo16(tw_ga, e2), Isa::Mullo16(b_ga, w2)), half2);
  const V ra = Isa::And(ra2, Isa::Set32(0xFFFF));
  const V m = Isa::ReciprocalBelow65536(ra);
  const V m2 = Isa::Or(m, Isa::template Slli32<16>(m));
  const V q_br = Quotient16<Isa>(x_br, ra2, m2), q_ga = Quotient16<Isa>(x_ga, ra2, m2);
  return Isa::Or(Isa::Or(q_br, Isa::template Slli32<8>(Isa::And(q_ga, Isa::Set32(0xFF)))),
                 Isa::template Slli32<24>(ra));
}

// Lays the top pixels with effective alphas e (32-bit lanes) onto the base
// pixels and returns the result pixels. `te`: the top pixels with e in their
// alpha bytes.
template <class Isa, class Mode, class V = typename Isa::V>
CX_KERNEL_INLINE V ComposeGroup(V te, V base, V e) {
  if (Isa::AllAlphaZero(te)) return base;
  const V alpha_bytes = Isa::Set32(static_cast<int>(0xFF000000u));
  if (Isa::AllAlphaFull(base)) {
    if (Mode::kKeepsTop && Isa::AllAlphaFull(te)) return te;
    const PixelPairs<Isa> p{te, base, Isa::WidenLo(te), Isa::WidenHi(te), Isa::WidenLo(base),
                            Isa::WidenHi(base)};
    V b_lo = p.top_lo, b_hi = p.top_hi;
    if constexpr (!Mode::kKeepsTop) Mode::template Blend<Isa>(p, &b_lo, &b_hi);
    const V lo = OverOpaqueBase<Isa>(b_lo, p.base_lo, Isa::template Shuffle16<0xFF>(p.top_lo));
    const V hi = OverOpaqueBase<Isa>(b_hi, p.base_hi, Isa::template Shuffle16<0xFF>(p.top_hi));
    return Isa::Or(Isa::Narrow(lo, hi), alpha_bytes);
  }
  const V e_zero = Isa::CmpEq32(e, Isa::Zero());
  if (Isa::AllAlphaZero(base)) return Isa::Select(e_zero, base, te);

  if constexpr (Mode::kLanes || Mode::kSplitBlend) {
    return Isa::Select(e_zero, base, OverGeneralSplit<Isa, Mode>(te, base, e));
  } else if constexpr (Mode::kChannelBlend && Isa::kFma) {
    return Isa::Select(e_zero, base, OverGeneralFloat<Isa, Mode>(te, base, e));
  } else {
    return Isa::Select(e_zero, base, OverGeneral<Isa, Mode>(te, base, e));
  }
}

// The top pixels with their effective alphas: through a gate (32-bit lanes)
// when kGate, at an opacity level below 1 when kScale. `e` receives the alphas.
template <class Isa, bool kGate, bool kScale, class V = typename Isa::V>
CX_KERNEL_INLINE V WithEffectiveAlpha(V top, V gate, V level, V* e) {
  if constexpr (!kGate && !kScale) {
    *e = AlphaOf32<Isa>(top);
    return top;
  } else {
    V a = AlphaOf32<Isa>(top);
    if constexpr (kGate) a = Div255x32<Isa>(SmallProduct32<Isa>(a, gate));
    if constexpr (kScale) a = ScaleByLevel32<Isa>(a, level);
    *e = a;
    return Isa::Or(Isa::And(top, Isa::Set32(0x00FFFFFF)), Isa::template Slli32<24>(a));
  }
}

// ---- rows (whole groups) ----

// The blend row's group at pixel i.
template <class Isa, class Mode, bool kLock, bool kMask, bool kScale, class V = typename Isa::V>
CX_KERNEL_INLINE V BlendSynthGroup(V lv, const uint8_t* dst, const uint8_t* under, const uint8_t* over,
                                   const uint8_t* mask, int i) {
  const V alpha_bytes = Isa::Set32(static_cast<int>(0xFF000000u));
  const V u = under != nullptr ? Isa::Load(under + 4 * i) : Isa::Zero();
  V gate{};
  if constexpr (kMask) gate = Isa::LoadBytes(mask + i);
  V e;
  V te = WithEffectiveAlpha<Isa, kMask, kScale>(Isa::Load(over + 4 * i), gate, lv, &e);
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) {
    e = AlphaMaskAlpha32<Isa>(e, u);
    te = Isa::Or(Isa::AndNot(alpha_bytes, te), Isa::template Slli32<24>(e));
  }
  V r = ComposeGroup<Isa, Mode>(te, u, e);
  if constexpr (kLock) r = Isa::Select(alpha_bytes, Isa::Load(dst + 4 * i), r);
  return r;
}

// The blend row over whole groups; with kEndGroup, rows of any length
// n >= Isa::kPixels (for instruction sets with Isa::JoinTail): the whole
// groups, then the last n % kPixels pixels as the group that ends where the
// row ends. That group's first lanes are pixels the loop has already
// written; they are computed again from what the rows hold now (the
// destination may be the under row) and thrown away: the register stored
// takes them from the result of the group before. So no byte past the row
// is read or written, and the row ends in the same call instead of in
// narrower rows' groups and single pixels.
template <class Isa, class Mode, bool kLock, bool kEndGroup, bool kMask, bool kScale, class V = typename Isa::V>
CX_KERNEL_INLINE void BlendSynthGroupSpan(V lv, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                                          const uint8_t* mask, int n) {
  constexpr int kStep = Isa::kPixels;
  const int whole = n & ~(kStep - 1);
  V last{};
  for (int i = 0; i < whole; i += kStep) {
    last = BlendSynthGroup<Isa, Mode, kLock, kMask, kScale>(lv, dst, under, over, mask, i);
    Isa::Store(dst + 4 * i, last);
  }
  if constexpr (kEndGroup) {
    if (whole == n) return;
    const V end = BlendSynthGroup<Isa, Mode, kLock, kMask, kScale>(lv, dst, under, over, mask, n - kStep);
    Isa::Store(dst + 4 * (n - kStep), Isa::JoinTail(last, end, n - whole));
  }
}

template <class Isa, class Mode, bool kLock, bool kEndGroup, bool kMask, bool kScale>
void BlendSynthGroupLoop(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                         const uint8_t* mask, int n) {
  BlendSynthGroupSpan<Isa, Mode, kLock, kEndGroup, kMask, kScale>(Isa::Set32(level), dst, under, over, mask, n);
}

// BlendSynthGroupLoop with kEndGroup over every row of a set (n >= Isa::kPixels).
template <class Isa, class Mode, bool kLock, bool kMask, bool kScale>
void BlendSynthGroupRowsLoop(int level, const BlendRowSet& s) {
  const typename Isa::V lv = Isa::Set32(level);
  uint8_t* dst = s.dst;
  const uint8_t* under = s.under;
  const uint8_t* over = s.over;
  const uint8_t* mask = s.mask;
  for (int r = 0; r < s.rows; ++r) {
    BlendSynthGroupSpan<Isa, Mode, kLock, true, kMask, kScale>(lv, dst, under, over, mask, s.n);
    dst += s.dst_step;
    if (under != nullptr) under += s.under_step;
    over += s.over_step;
    if constexpr (kMask) mask += s.mask_step;
  }
}

// The rows of a set whose over rows are present and hold at least one group each.
template <class Isa, class Mode, bool kLock>
void BlendSynthGroupRows(int level, const BlendRowSet& s) {
  const bool scale = level != 65535;
  if (s.mask != nullptr) {
    (scale ? &BlendSynthGroupRowsLoop<Isa, Mode, kLock, true, true>
           : &BlendSynthGroupRowsLoop<Isa, Mode, kLock, true, false>)(level, s);
  } else {
    (scale ? &BlendSynthGroupRowsLoop<Isa, Mode, kLock, false, true>
           : &BlendSynthGroupRowsLoop<Isa, Mode, kLock, false, false>)(level, s);
  }
}

template <class Isa, class Mode, bool kLock, bool kEndGroup = false>
void BlendSynthGroups(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                      const uint8_t* mask, int n) {
  const bool scale = level != 65535;
  if (mask != nullptr) {
    (scale ? &BlendSynthGroupLoop<Isa, Mode, kLock, kEndGroup, true, true>
           : &BlendSynthGroupLoop<Isa, Mode, kLock, kEndGroup, true, false>)(level, dst, under, over, mask, n);
  } else {
    (scale ? &BlendSynthGroupLoop<Isa, Mode, kLock, kEndGroup, false, true>
           : &BlendSynthGroupLoop<Isa, Mode, kLock, kEndGroup, false, false>)(level, dst, under, over, mask, n);
  }
}

template <class Isa, class Mode, bool kClip, bool kScale>
void BltSynthGroupLoop(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  using V = typename Isa::V;
  constexpr int kStep = Isa::kPixels;
  const V lv = Isa::Set32(level);
  for (int i = 0; i < n; i += kStep) {
    V gate{};
    if constexpr (kClip) gate = AlphaOf32<Isa>(Isa::Load(clip + 4 * i));
    V e;
    const V te = WithEffectiveAlpha<Isa, kClip, kScale>(Isa::Load(src + 4 * i), gate, lv, &e);
    if (Isa::AllAlphaZero(te)) continue;
    Isa::Store(dst + 4 * i, ComposeGroup<Isa, Mode>(te, Isa::Load(dst + 4 * i), e));
  }
}

template <class Isa, class Mode>
void BltSynthGroups(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  if constexpr (std::is_same_v<Mode, ModeAlphaMask>) return;  // paints nothing itself
  const bool scale = level != 65535;
  if (clip != nullptr) {
    (scale ? &BltSynthGroupLoop<Isa, Mode, true, true> : &BltSynthGroupLoop<Isa, Mode, true, false>)(
        level, dst, src, clip, n);
  } else {
    (scale ? &BltSynthGroupLoop<Isa, Mode, false, true> : &BltSynthGroupLoop<Isa, Mode, false, false>)(
        level, dst, src, clip, n);
  }
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
