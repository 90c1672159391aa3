#pragma once
// The twelve layer blend modes as types, so that every row kernel is
// instantiated once per mode and no loop tests the mode.
//
// Each mode has:
//   kCode                 its blend code;
//   Channel(b, t)         the blend colour of one channel (BlendRules.h);
//   Blend<Isa>(px, lo)    the blend colours of a register of pixels, in the
//                         widened 16-bit form: `px` holds the top and base
//                         pixels as loaded, `lo`/`hi` their widened halves;
//                         the colour lanes of the result hold B(b, t), its
//                         alpha lanes are unspecified;
//   kChannelBlend         whether the whole over rule is cheaper channel by
//                         channel than with Blend (the modes that divide per
//                         channel anyway); those modes also have
//   BlendChannel<Isa>(t, b)  B of one channel of a register of pixels, each
//                         pixel's channel in its own 32-bit lane, and
//   BlendChannelF<Isa>(t, b) the same in single-precision lanes (used where
//                         the instruction set has fused multiply-adds).
//   kLanes                whether B is one rule per 16-bit lane; those modes
//                         also have
//   BlendLanes<Isa>(t, b)  B of registers of 16-bit lanes holding one
//                         channel each, laid out however the caller likes.
//   kSplitBlend           whether the mode gives B of whole pixels to the
//                         two-register form of the over rule (VectorRows.h)
//                         by
//   BlendPixels<Isa>(top, base)  B of a register of pixels in their own
//                         form, the alpha bytes 0.
// The alpha mask ("amsk") keeps the top colour; what it does to the alpha is
// the business of the operation (see ScalarRows.h).

#include <cstdint>

#include "canvex/SynthFourCC.h"
#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"
#include "compositing/GroupRows.h"
#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

// A register of top and base pixels with their widened halves.
template <class Isa>
struct PixelPairs {
  using V = typename Isa::V;
  V top, base;               // kPixels pixels, 4 bytes each
  V top_lo, top_hi;          // widened: 16-bit lanes B, G, R, A, B, G, R, A
  V base_lo, base_hi;
};

// Div255 for every 16-bit lane holding 0..65407: ((x + 128) * 257) >> 16.
template <class Isa>
CX_KERNEL_INLINE typename Isa::V Div255x16(typename Isa::V x) {
  return Isa::Mulhi16(Isa::Add16(x, Isa::Set16(128)), Isa::Set16(257));
}

// kKeepsTop: the blend colour is the top colour, whatever the base.
struct ModeNorm {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_NORM;
  static constexpr bool kKeepsTop = true;
  static constexpr bool kChannelBlend = false;
  static constexpr bool kLanes = false;
  static constexpr bool kSplitBlend = false;
  static int Channel(int b, int t) { return BlendNorm(b, t); }
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static void Blend(const PixelPairs<Isa>& p, V* lo, V* hi) {
    *lo = p.top_lo;
    *hi = p.top_hi;
  }
};

struct ModeAlphaMask : ModeNorm {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_AMSK;
};

// Modes with one arithmetic rule per 16-bit lane: Rule(t, b).
template <SynthFourCC kModeCode, int (*kChannel)(int, int), class LaneRule>
struct LaneMode {
  static constexpr SynthFourCC kCode = kModeCode;
  static constexpr bool kKeepsTop = false;
  static constexpr bool kChannelBlend = false;
  static constexpr bool kLanes = true;
  static constexpr bool kSplitBlend = false;
  static int Channel(int b, int t) { return kChannel(b, t); }
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V BlendLanes(V t, V b) { return LaneRule::template Apply<Isa>(t, b); }
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static void Blend(const PixelPairs<Isa>& p, V* lo, V* hi) {
    *lo = LaneRule::template Apply<Isa>(p.top_lo, p.base_lo);
    *hi = LaneRule::template Apply<Isa>(p.top_hi, p.base_hi);
  }
};

struct MulLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) { return Div255x16<Isa>(Isa::Mullo16(t, b)); }
};
struct ScreenLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) {
    return Isa::Sub16(Isa::Add16(t, b), Div255x16<Isa>(Isa::Mullo16(t, b)));
  }
};
struct DarkLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) { return Isa::Min16(t, b); }
};
struct LiteLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) { return Isa::Max16(t, b); }
};
struct DiffLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) { return Isa::Sub16(Isa::Max16(t, b), Isa::Min16(t, b)); }
};
// Hard light (kTestTop) and overlay: the tested channel below 128 gives
// Div255(2 * b * t), otherwise 255 - Div255(2 * (255 - b) * (255 - t)).
// For bytes 255 - x is x ^ 255, so both branches are one product of the
// channels xor-ed with m = 0 or 255, the result xor-ed with m again. The
// product stays within 0..64770 (the tested channel's factor is at most 127).
template <bool kTestTop>
struct LightLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Apply(V t, V b) {
    const V below = Isa::CmpGt16(Isa::Set16(128), kTestTop ? t : b);
    const V m = Isa::AndNot(below, Isa::Set16(255));
    const V u = Isa::Xor(t, m), v = Isa::Xor(b, m);
    return Isa::Xor(Div255x16<Isa>(Isa::Mullo16(Isa::Add16(u, u), v)), m);
  }
};

using ModeMul = LaneMode<SYNTH_FOURCC_MUL, BlendMul, MulLanes>;
using ModeDark = LaneMode<SYNTH_FOURCC_DARK, BlendDark, DarkLanes>;
using ModeDiff = LaneMode<SYNTH_FOURCC_DIFF, BlendDiff, DiffLanes>;
using ModeLite = LaneMode<SYNTH_FOURCC_LITE, BlendLite, LiteLanes>;
using ModeScreen = LaneMode<SYNTH_FOURCC_SCRN, BlendScreen, ScreenLanes>;
using ModeHardLight = LaneMode<SYNTH_FOURCC_HLIT, BlendHardLight, LightLanes<true>>;
using ModeOverlay = LaneMode<SYNTH_FOURCC_OVER, BlendOverlay, LightLanes<false>>;

// Soft light, whose channel rule is a table lookup. Unpacking the base's
// bytes with the top's gives each channel's index t * 256 + b in a 16-bit
// lane; the bytes are looked up one by one (on this processor family a
// gather of eight costs more than eight loads), and both forms of the rule
// take them as whole pixels. The alpha bytes take 0.
template <SynthFourCC kModeCode, int (*kChannel)(int, int), BlendTableId kTable>
struct TableMode {
  static constexpr SynthFourCC kCode = kModeCode;
  static constexpr bool kKeepsTop = false;
  static constexpr bool kChannelBlend = false;
  static constexpr bool kLanes = false;
  static constexpr bool kSplitBlend = true;
  static int Channel(int b, int t) { return kChannel(b, t); }
  // B of a register of pixels in their own form, the alpha bytes 0. Here
  // the indexes are read back from memory (taking each out of the register
  // costs a vector instruction, and the whole rule around this form is
  // vector work already) and the bytes of two pixels put together in one
  // 64-bit word.
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V BlendPixels(V top, V base) {
    const uint8_t* table = g_blend_tables[kTable];
    alignas(sizeof(V)) uint16_t idx[4 * Isa::kPixels];
    Isa::Store(reinterpret_cast<uint8_t*>(idx), Isa::UnpackLo8(base, top));
    Isa::Store(reinterpret_cast<uint8_t*>(idx) + sizeof(V), Isa::UnpackHi8(base, top));
    asm("" : "+m"(idx));  // keeps the compiler from extracting them from the registers
    // Pixel k's channels sit at 4k.. of its half's indexes: pixels 0, 1 of
    // each 128-bit half in the low unpack, 2, 3 in the high one.
    auto pixel = [table, &idx](int k) -> uint64_t {
      const int half = k / 4, in = k % 4;
      const uint16_t* i = idx + (in < 2 ? 0 : 2 * Isa::kPixels) + 8 * half + 4 * (in % 2);
      return uint64_t{table[i[0]]} | uint64_t{table[i[1]]} << 8 | uint64_t{table[i[2]]} << 16;
    };
    return Isa::FromLanes64([&pixel](int k) { return pixel(2 * k) | pixel(2 * k + 1) << 32; });
  }
  // The widened form, from the pixels: putting the looked-up bytes into 16-bit
  // lanes one by one would cost an insertion on the shuffle port for each.
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static void Blend(const PixelPairs<Isa>& p, V* lo, V* hi) {
    const V v = BlendPixels<Isa>(p.top, p.base);
    *lo = Isa::WidenLo(v);
    *hi = Isa::WidenHi(v);
  }
};


// Colour burn and dodge divide by a channel: per channel in the pixels'
// 32-bit lanes, by a single-precision division whose floor is exact
// (Isa::QuotientFloor255). A divisor of 0 counts as 1, which gives the
// rules' corners: burn of a white base 255, of any other base under a black
// top 0; dodge of a black base 0, of any other base under a white top 255.
template <bool kBurn>
struct DivideLanes {
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V Channel(V t, V b) {
    const V c255 = Isa::Set32(255);
    if constexpr (kBurn) {
      return Isa::Sub32(c255, Isa::QuotientFloor255(Isa::Mullo16(Isa::Sub32(c255, b), c255), t));
    } else {
      return Isa::QuotientFloor255(Isa::Mullo16(b, c255), Isa::Sub32(c255, t));
    }
  }
};

template <SynthFourCC kModeCode, int (*kChannel)(int, int), bool kBurn>
struct DivideMode {
  static constexpr SynthFourCC kCode = kModeCode;
  static constexpr bool kKeepsTop = false;
  static constexpr bool kChannelBlend = true;
  static constexpr bool kLanes = false;
  static constexpr bool kSplitBlend = false;
  static int Channel(int b, int t) { return kChannel(b, t); }
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static void Blend(const PixelPairs<Isa>& p, V* lo, V* hi) {
    const V byte = Isa::Set32(0xFF);
    V v = DivideLanes<kBurn>::template Channel<Isa>(Isa::And(p.top, byte), Isa::And(p.base, byte));
    const V t1 = Isa::And(Isa::template Srli32<8>(p.top), byte), b1 = Isa::And(Isa::template Srli32<8>(p.base), byte);
    v = Isa::Or(v, Isa::template Slli32<8>(DivideLanes<kBurn>::template Channel<Isa>(t1, b1)));
    const V t2 = Isa::And(Isa::template Srli32<16>(p.top), byte), b2 = Isa::And(Isa::template Srli32<16>(p.base), byte);
    v = Isa::Or(v, Isa::template Slli32<16>(DivideLanes<kBurn>::template Channel<Isa>(t2, b2)));
    *lo = Isa::WidenLo(v);
    *hi = Isa::WidenHi(v);
  }
  template <class Isa, class V = typename Isa::V>
  CX_KERNEL_INLINE static V BlendChannel(V t, V b) {
    return DivideLanes<kBurn>::template Channel<Isa>(t, b);
  }
  // The same in single-precision lanes holding the channels' integers, for
  // instruction sets with fused multiply-adds (65025 - 255 b in one, exact);
  // the quotient's floor is exact as in Isa::QuotientFloor255.
  template <class Isa, class F = typename Isa::F>
  CX_KERNEL_INLINE static F BlendChannelF(F t, F b) {
    const F c255 = Isa::SetF(255.0f), one = Isa::SetF(1.0f);
    if constexpr (kBurn) {
      const F q = Isa::DivF(Isa::Fnma(b, c255, Isa::SetF(65025.0f)), Isa::MaxF(t, one));
      return Isa::SubF(c255, Isa::FloorF(Isa::MinF(q, c255)));
    } else {
      const F q = Isa::DivF(Isa::MulF(b, c255), Isa::MaxF(Isa::SubF(c255, t), one));
      return Isa::FloorF(Isa::MinF(q, c255));
    }
  }
};

using ModeBurn = DivideMode<SYNTH_FOURCC_BURN, BlendBurn, true>;
using ModeDodge = DivideMode<SYNTH_FOURCC_DODG, BlendDodge, false>;
using ModeSoftLight = TableMode<SYNTH_FOURCC_SLIT, BlendSoftLight, kTableSoftLight>;

// Calls f.template operator()<Mode>() for the mode of `code`; false when the
// code is none of the twelve.
template <class F>
bool VisitLayerMode(SynthFourCC code, F&& f) {
  switch (code) {
    case ModeNorm::kCode: f.template operator()<ModeNorm>(); return true;
    case ModeAlphaMask::kCode: f.template operator()<ModeAlphaMask>(); return true;
    case ModeMul::kCode: f.template operator()<ModeMul>(); return true;
    case ModeBurn::kCode: f.template operator()<ModeBurn>(); return true;
    case ModeDark::kCode: f.template operator()<ModeDark>(); return true;
    case ModeDiff::kCode: f.template operator()<ModeDiff>(); return true;
    case ModeDodge::kCode: f.template operator()<ModeDodge>(); return true;
    case ModeHardLight::kCode: f.template operator()<ModeHardLight>(); return true;
    case ModeLite::kCode: f.template operator()<ModeLite>(); return true;
    case ModeOverlay::kCode: f.template operator()<ModeOverlay>(); return true;
    case ModeScreen::kCode: f.template operator()<ModeScreen>(); return true;
    case ModeSoftLight::kCode: f.template operator()<ModeSoftLight>(); return true;
    default: return false;
  }
}

// The kernels' tables list the mode classes in the order of kLayerModeCodes.
static_assert(ModeNorm::kCode == kLayerModeCodes[0] && ModeAlphaMask::kCode == kLayerModeCodes[1] &&
              ModeMul::kCode == kLayerModeCodes[2] && ModeBurn::kCode == kLayerModeCodes[3] &&
              ModeDark::kCode == kLayerModeCodes[4] && ModeDiff::kCode == kLayerModeCodes[5] &&
              ModeDodge::kCode == kLayerModeCodes[6] && ModeHardLight::kCode == kLayerModeCodes[7] &&
              ModeLite::kCode == kLayerModeCodes[8] && ModeOverlay::kCode == kLayerModeCodes[9] &&
              ModeScreen::kCode == kLayerModeCodes[10] && ModeSoftLight::kCode == kLayerModeCodes[11]);

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
