#pragma once
// Per-pixel rules of layer compositing, scalar form: the blend colour of each
// mode, the effective top alpha and the over rule. These are the reference
// that the SSE2 rows reproduce. Pixels are 4 bytes B, G, R, A (not
// premultiplied); all functions are pure.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace cx::compositing {

// Channel offsets inside a pixel.
inline constexpr int kB = 0, kG = 1, kR = 2, kA = 3;

// Truncates a double toward zero and keeps its low 8 bits. cvttsd2si is used
// rather than a C++ cast so that an out-of-range opacity wraps the same way as
// in the vector rows instead of being undefined.
inline int TruncLow8(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)) & 0xFF; }

// Effective top alpha: A = top alpha, scaled by a mask byte (>> 8, so a full
// mask still gives 254 for an opaque top), times the opacity.
inline int EffectiveAlpha(int top_alpha, double opacity) { return TruncLow8(top_alpha * opacity); }
inline int EffectiveAlpha(int top_alpha, int mask, double opacity) {
  return TruncLow8(((top_alpha * mask) >> 8) * opacity);
}

// The same through a selection byte, except that a fully selected pixel (255)
// keeps A itself: an edit lays exactly its own alpha where all is selected.
inline int SelectedAlpha(int top_alpha, int selection, double opacity) {
  const int a = selection == 255 ? top_alpha : (top_alpha * selection) >> 8;
  return TruncLow8(a * opacity);
}

// ---- Blend colour of one channel: b the base, t the top. ----
inline int BlendMul(int b, int t) { return (b * t) >> 8; }
inline int BlendDark(int b, int t) { return b < t ? b : t; }
inline int BlendLite(int b, int t) { return b > t ? b : t; }
inline int BlendDiff(int b, int t) { return b > t ? b - t : t - b; }
inline int BlendScreen(int b, int t) { return b + t - (b * t) / 255; }
inline int BlendBurn(int b, int t) {
  if (t == 0) return 0;
  int v = 255 - ((255 - b) * 255) / t;
  return v < 0 ? 0 : v;
}
inline int BlendDodge(int b, int t) {
  if (t == 255) return 255;
  int v = (b * 255) / (255 - t);
  return v > 255 ? 255 : v;
}
// Hard light tests the top channel; overlay is the same formula testing the base.
inline int BlendHardLight(int b, int t) {
  if (t < 128) return (2 * b * t) / 255;
  int v = 2 * (b + t - (b * t) / 255) - 255;
  return v > 255 ? 255 : v;
}
inline int BlendOverlay(int b, int t) {
  if (b < 128) return (2 * b * t) / 255;
  int v = 2 * (b + t - (b * t) / 255) - 255;
  return v > 255 ? 255 : v;
}
inline int BlendSoftLight(int b, int t) {
  double k = t >= 128 ? 128.0 / t : (255 - t) * 0.0078125;
  return static_cast<int>(255.0 * std::pow(b / 255.0, k));
}

// Alpha of the alpha-mask mode. The darkest colour channel g of the base
// scales the top's effective alpha e and the base alpha; a white base gives 0.
// The product g * e * base_alpha is divided by 255 * 255 so that the result
// stays within 0..255 (the bare product would wrap). Integer arithmetic, so
// that the vector rows compute the very same value.
inline int AlphaMaskAlpha(int e, const uint8_t* base) {
  int g = base[kB];
  if (base[kG] < g) g = base[kG];
  if (base[kR] < g) g = base[kR];
  if (g == 255) return 0;
  // floor(x / 65025) for x <= 255^3, by a multiply and a shift (exact there).
  const uint64_t x = static_cast<uint64_t>(g * e * base[kA]);
  return static_cast<int>((x * 16909061u) >> 40);
}

// Over rule: lays the colour `top` with alpha `a` onto `under` and writes the
// four result bytes to `out` (which may alias either input).
inline void OverPixel(const uint8_t* top, int a, const uint8_t* under, uint8_t* out) {
  const int ua = under[kA];
  if (a == 255 || ua == 0) {
    out[kB] = top[kB];
    out[kG] = top[kG];
    out[kR] = top[kR];
    out[kA] = static_cast<uint8_t>(a);
    return;
  }
  if (a == 0) {
    out[kB] = under[kB];
    out[kG] = under[kG];
    out[kR] = under[kR];
    out[kA] = static_cast<uint8_t>(ua);
    return;
  }
  if (ua == 255) {
    for (int c = 0; c < 3; ++c) {
      out[c] = static_cast<uint8_t>((top[c] * a + under[c] * (255 - a)) >> 8);
    }
    out[kA] = 255;
    return;
  }
  const int ra = 255 - (((255 - ua) * (255 - a)) >> 8);
  // The product with the reciprocal, not an exact division, is the rule.
  const double r = 1.0 / ra;
  int c0[3];
  for (int c = 0; c < 3; ++c) {
    const int s = top[c] * a + ((under[c] * (255 - a) * ua) >> 8);
    c0[c] = TruncLow8(s * r);
  }
  out[kB] = static_cast<uint8_t>(c0[0]);
  out[kG] = static_cast<uint8_t>(c0[1]);
  out[kR] = static_cast<uint8_t>(c0[2]);
  out[kA] = static_cast<uint8_t>(ra);
}

}  // namespace cx::compositing
