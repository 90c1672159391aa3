/*
 * Blends 8-bit pixels and converts them to and from HSV. Blending stays in integers, with Div255
 * doing the rounding; the HSV functions use doubles, with hue in degrees and the other two values
 * in 0..1.
 */
#include "tesselkit/TskPixel32.h"

#include <algorithm>
#include <cmath>

namespace {

// v / 255 rounded to nearest, for 0 <= v <= 255 * 255.
inline uint32_t Div255(uint32_t v) {
  // For example 127 gives 255 >> 8 = 0, while 128 gives (256 + 1) >> 8 = 1.
  v += 128;
  return (v + (v >> 8)) >> 8;
}

inline uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

void AlphaBlendPixel(const TskPixel32* bottom, const TskPixel32* top, uint8_t opacity, TskPixel32* out) {
  const TskPixel32 lo = *bottom, hi = *top;
  const uint32_t a = Div255(uint32_t{hi.a} * opacity);
  // The weights add up to 255, so the sum stays within the range Div255 accepts. The bottom
  // pixel's alpha plays no part in the colour mix.
  const auto mix = [a](uint8_t l, uint8_t h) { return static_cast<uint8_t>(Div255(l * (255 - a) + h * a)); };
  TskPixel32 r;
  r.b = mix(lo.b, hi.b);
  r.g = mix(lo.g, hi.g);
  r.r = mix(lo.r, hi.r);
  r.a = static_cast<uint8_t>(a + Div255(lo.a * (255 - a)));
  *out = r;
}

TskPixel32 tskHSV2RGB(double hue, double saturation, double value) {
  double h = std::fmod(hue, 360.0);
  if (h < 0) h += 360.0;
  // An infinite or NaN hue becomes 0 here, before the cast to int that selects the sector.
  if (!std::isfinite(h)) h = 0;
  const double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(value, 0.0, 1.0);
  const double c = v * s;
  const double hp = h / 60.0;
  const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  // Adding 360 to a tiny negative hue can round to exactly 360, making hp 6; the remainder brings
  // that back to sector 0.
  switch (static_cast<int>(hp) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = v - c;
  return tskPixel32(ToByte(b + m), ToByte(g + m), ToByte(r + m), 255);
}

void tskRGB2HSV(TskPixel32 pixel, double* hue, double* saturation, double* value) {
  const double r = pixel.r / 255.0, g = pixel.g / 255.0, b = pixel.b / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double d = mx - mn;
  double h = 0;
  if (d > 0) {
    if (mx == r) h = 60.0 * std::fmod((g - b) / d, 6.0);
    else if (mx == g) h = 60.0 * ((b - r) / d + 2.0);
    else h = 60.0 * ((r - g) / d + 4.0);
    // Hues between blue and red come out negative: magenta (r = b = 1, g = 0) gives -60 and
    // becomes 300.
    if (h < 0) h += 360.0;
    if (h >= 360.0) h -= 360.0;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = mx > 0 ? d / mx : 0.0;
  if (value) *value = mx;
}
