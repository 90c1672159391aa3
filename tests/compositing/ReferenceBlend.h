#pragma once
// An independent statement of the compositing rules for the exhaustive
// tests, written from the rules in real arithmetic (doubles, explicit
// rounding) and not from the library's code:
//
//   effective alpha  e = round(round(t.a * gate / 255) * opacity)
//                    (opacity counted in steps of 1/65535)
//   blend colour     B(b, t) of the mode, products of bytes / 255 rounded
//   top colour       T = round(((255 - ab) * t + ab * B) / 255)
//   result alpha     a' = e + round(ab * (255 - e) / 255)
//   result colour    round((T * e + b * (a' - e)) / a'), halves up
//   nothing laid     e = 0 keeps the base pixel, every byte.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "canvex/SynthFourCC.h"

namespace ref {

struct Px {
  int b, g, r, a;
};

// Nearest integer, halves up.
inline int Round(double x) { return static_cast<int>(std::floor(x + 0.5)); }
inline int Floor(double x) { return static_cast<int>(std::floor(x)); }

// Opacity in steps of 1/65535, clamped to 0..1.
inline int Steps(double opacity) {
  if (!(opacity > 0)) return 0;
  if (opacity >= 1) return 65535;
  return Round(opacity * 65535.0);
}

inline int Effective(int top_alpha, int gate, double opacity) {
  const int a = Round(top_alpha * gate / 255.0);
  return Round(a * Steps(opacity) / 65535.0);
}

inline int Blend(SynthFourCC code, int b, int t) {
  switch (code) {
    case SYNTH_FOURCC_NORM:
    case SYNTH_FOURCC_AMSK: return t;
    case SYNTH_FOURCC_MUL: return Round(b * t / 255.0);
    case SYNTH_FOURCC_SCRN: return b + t - Round(b * t / 255.0);
    case SYNTH_FOURCC_DARK: return std::min(b, t);
    case SYNTH_FOURCC_LITE: return std::max(b, t);
    case SYNTH_FOURCC_DIFF: return std::abs(b - t);
    case SYNTH_FOURCC_BURN:
      if (b == 255) return 255;
      if (t == 0) return 0;
      return std::max(0, 255 - Floor((255.0 - b) * 255.0 / t));
    case SYNTH_FOURCC_DODG:
      if (b == 0) return 0;
      if (t == 255) return 255;
      return std::min(255, Floor(b * 255.0 / (255.0 - t)));
    case SYNTH_FOURCC_HLIT:  // multiply by 2t, or screen with 2t - 255
      return t < 128 ? Round(b * 2.0 * t / 255.0)
                     : Round(255.0 - (255.0 - b) * (255.0 - (2.0 * t - 255.0)) / 255.0);
    case SYNTH_FOURCC_OVER:  // hard light with base and top exchanged
      return b < 128 ? Round(t * 2.0 * b / 255.0)
                     : Round(255.0 - (255.0 - t) * (255.0 - (2.0 * b - 255.0)) / 255.0);
    case SYNTH_FOURCC_SLIT: {
      const double k = t >= 128 ? 128.0 / t : (255 - t) / 128.0;
      return static_cast<int>(std::trunc(255.0 * std::pow(b / 255.0, k)));
    }
    default: return -1;
  }
}

// Lays `top` with effective alpha e and blend code `code` onto `base`.
inline Px Over(SynthFourCC code, Px top, int e, Px base) {
  if (e == 0) return base;
  const int ab = base.a;
  const int ra = e + Round(ab * (255.0 - e) / 255.0);
  auto channel = [&](int t, int b) {
    const int blended = Round(((255.0 - ab) * t + ab * Blend(code, b, t)) / 255.0);
    return Round((double(blended) * e + double(b) * (ra - e)) / ra);
  };
  return {channel(top.b, base.b), channel(top.g, base.g), channel(top.r, base.r), ra};
}

inline int Darkest(Px p) { return std::min({p.b, p.g, p.r}); }

// Layer composition: `dst` after laying `src` through a gate byte (clip alpha
// or mask value; 255 for none). An alpha-mask layer paints nothing.
inline Px Blt(SynthFourCC code, Px src, int gate, double opacity, Px dst) {
  if (code == SYNTH_FOURCC_AMSK) return dst;
  return Over(code, src, Effective(src.a, gate, opacity), dst);
}

// Edit application: the edit laid onto its backup `under` replaces `dst`;
// the lock form keeps dst's alpha. The alpha-mask mode lays the top colour
// with an alpha taken from the backup's darkest channel and alpha.
inline Px Edit(SynthFourCC code, Px over, int mask, double opacity, Px under, Px dst, bool lock) {
  int e = Effective(over.a, mask, opacity);
  if (code == SYNTH_FOURCC_AMSK) {
    const int g = Darkest(under);
    e = g == 255 ? 0 : Round(Round(g * e / 255.0) * under.a / 255.0);
  }
  Px out = Over(code, over, e, under);
  if (lock) out.a = dst.a;
  return out;
}

// The value by which an alpha-mask layer's pixel scales the layer below.
inline int MaskValue(Px mask, double mask_opacity) {
  return Round(Round(Darkest(mask) * mask.a / 255.0) * Steps(mask_opacity) / 65535.0);
}

inline constexpr SynthFourCC kModes[12] = {
    SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
    SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
    SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
};

inline std::string Name(SynthFourCC code) {
  return std::string{char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
}

inline Px Load(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
inline void Store(Px v, uint8_t* p) {
  p[0] = uint8_t(v.b), p[1] = uint8_t(v.g), p[2] = uint8_t(v.r), p[3] = uint8_t(v.a);
}

}  // namespace ref
