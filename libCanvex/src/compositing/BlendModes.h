#pragma once
// The twelve layer blend modes as types, so that every row kernel is
// instantiated once per mode and no loop tests the mode.
//
// Each mode has:
//   kCode                           its blend code;
//   BlendPixel(top, base)           scalar: rewrites the top pixel's colour
//                                   bytes with the blend colour (the alpha mask
//                                   rewrites the alpha byte instead); the top's
//                                   alpha byte already holds the effective alpha;
//   BlendPair(top, base)            the same for two pixels in 16-bit lanes.

#include <emmintrin.h>

#include <cstdint>

#include "canvex/SynthFourCC.h"
#include "compositing/BlendRules.h"
#include "compositing/PixelHelpers.h"

namespace cx::compositing {

// Modes whose blend is one integer rule per channel.
template <int (*kRule)(int, int)>
inline void ChannelPixel(uint8_t* top, const uint8_t* base) {
  top[kB] = static_cast<uint8_t>(kRule(base[kB], top[kB]));
  top[kG] = static_cast<uint8_t>(kRule(base[kG], top[kG]));
  top[kR] = static_cast<uint8_t>(kRule(base[kR], top[kR]));
}

struct ModeNorm {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_NORM;
  static void BlendPixel(uint8_t*, const uint8_t*) {}
  static __m128i BlendPair(__m128i top, __m128i) { return top; }
};

struct ModeAlphaMask {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_AMSK;
  static void BlendPixel(uint8_t* top, const uint8_t* base) {
    top[kA] = static_cast<uint8_t>(AlphaMaskAlpha(top[kA], base));
  }
  static __m128i BlendPair(__m128i top, __m128i base) { return AlphaMaskPixelPair(top, base); }
};

struct ModeMul {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_MUL;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { ChannelPixel<BlendMul>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) {
    return WithAlphaLanesOf(_mm_srli_epi16(_mm_mullo_epi16(top, base), 8), top);
  }
};

struct ModeBurn {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_BURN;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { TablePixel<kTableBurn>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) { return BurnPixelPair(top, base); }
};

struct ModeDark {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_DARK;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { ChannelPixel<BlendDark>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) {
    return WithAlphaLanesOf(_mm_min_epi16(top, base), top);
  }
};

struct ModeDiff {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_DIFF;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { ChannelPixel<BlendDiff>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) {
    return WithAlphaLanesOf(_mm_sub_epi16(_mm_max_epi16(top, base), _mm_min_epi16(top, base)),
                            top);
  }
};

struct ModeDodge {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_DODG;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { TablePixel<kTableDodge>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) { return DodgePixelPair(top, base); }
};

struct ModeHardLight {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_HLIT;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { HardLightPixel(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) { return HardLightPixelPair(top, base); }
};

struct ModeLite {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_LITE;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { ChannelPixel<BlendLite>(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) {
    return WithAlphaLanesOf(_mm_max_epi16(top, base), top);
  }
};

struct ModeOverlay {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_OVER;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { OverlayPixel(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) { return OverlayPixelPair(top, base); }
};

struct ModeScreen {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_SCRN;
  static void BlendPixel(uint8_t* top, const uint8_t* base) {
    ChannelPixel<BlendScreen>(top, base);
  }
  static __m128i BlendPair(__m128i top, __m128i base) { return ScreenPixelPair(top, base); }
};

struct ModeSoftLight {
  static constexpr SynthFourCC kCode = SYNTH_FOURCC_SLIT;
  static void BlendPixel(uint8_t* top, const uint8_t* base) { SoftLightPixel(top, base); }
  static __m128i BlendPair(__m128i top, __m128i base) { return SoftLightPixelPair(top, base); }
};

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

}  // namespace cx::compositing
