#pragma once
// An independent statement of the blend table, written from the rules and not
// from the library's code, for the exhaustive tests.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "canvex/SynthFourCC.h"

namespace ref {

inline int FloorDiv(int num, int den) { return static_cast<int>(std::floor(double(num) / den)); }

// The blend colour of one channel, b the base and t the top, for a mode code.
inline int Blend(SynthFourCC code, int b, int t) {
  switch (code) {
    case SYNTH_FOURCC_NORM:
    case SYNTH_FOURCC_AMSK: return t;
    case SYNTH_FOURCC_MUL: return (b * t) / 256;
    case SYNTH_FOURCC_BURN: return t == 0 ? 0 : std::max(0, 255 - FloorDiv((255 - b) * 255, t));
    case SYNTH_FOURCC_DARK: return std::min(b, t);
    case SYNTH_FOURCC_DIFF: return std::abs(b - t);
    case SYNTH_FOURCC_DODG: return t == 255 ? 255 : std::min(255, FloorDiv(b * 255, 255 - t));
    case SYNTH_FOURCC_HLIT:
      return t < 128 ? FloorDiv(2 * b * t, 255)
                     : std::min(255, 2 * (b + t - FloorDiv(b * t, 255)) - 255);
    case SYNTH_FOURCC_LITE: return std::max(b, t);
    case SYNTH_FOURCC_OVER:
      return b < 128 ? FloorDiv(2 * b * t, 255)
                     : std::min(255, 2 * (b + t - FloorDiv(b * t, 255)) - 255);
    case SYNTH_FOURCC_SCRN: return b + t - FloorDiv(b * t, 255);
    case SYNTH_FOURCC_SLIT: {
      const double k = t >= 128 ? 128.0 / t : (255 - t) * 0.0078125;
      return static_cast<int>(std::trunc(255.0 * std::pow(b / 255.0, k)));
    }
    default: return -1;
  }
}

inline constexpr SynthFourCC kModes[12] = {
    SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
    SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
    SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
};

inline std::string Name(SynthFourCC code) {
  return std::string{char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
}

}  // namespace ref
