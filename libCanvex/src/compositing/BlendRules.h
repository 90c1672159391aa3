#pragma once
// Per-pixel rules of layer compositing, scalar form. They are the reference:
// every vector row stores exactly the bytes these functions give. Pixels are
// 4 bytes B, G, R, A, colours not premultiplied; all functions are pure.
//
// Every product of two bytes is divided by 255 rounded to nearest (Div255),
// so white laid on white stays white and a full mask keeps an opaque pixel
// opaque. Opacity counts in steps of 1/65535 (OpacityLevel), which is exact
// for the byte opacities of layers (o / 255 is o * 257 steps).
//
// Laying a top pixel t with effective alpha e onto a base pixel b of alpha ab
// (the over rule, OverPixel), per colour channel:
//   T  = Div255((255 - ab) * t + ab * B(b, t))   the blend, weighted by ab
//   w  = Div255(ab * (255 - e))                  what is left of the base
//   a' = e + w                                    the result alpha
//   c' = round((T * e + b * w) / a')              half up
// A transparent base contributes nothing of its colour bytes (T = t); an
// opaque base gives a' = 255 and c' = Div255(B * e + b * (255 - e)). Where e
// is 0 the base stays as it is, every byte.
//
// These functions are inline in a namespace of their own per instruction-set
// build (CX_KERNEL_NS, see KernelNamespace.h), so a copy compiled for AVX2
// never stands in for the baseline one.

#include <cmath>
#include <cstdint>

#include "compositing/KernelNamespace.h"

namespace cx::compositing {
inline namespace CX_KERNEL_NS {

// Channel offsets inside a pixel.
inline constexpr int kB = 0, kG = 1, kR = 2, kA = 3;

// round(x / 255) for 0 <= x <= 65535 (255 is odd: no ties).
inline int Div255(int x) {
  const int y = x + 128;
  return (y + (y >> 8)) >> 8;
}

// An opacity as a count of 1/65535 steps, 0..65535; values outside 0..1 (and
// NaN) clamp to the nearer end.
inline int OpacityLevel(double opacity) {
  if (!(opacity > 0.0)) return 0;
  if (opacity >= 1.0) return 65535;
  return static_cast<int>(opacity * 65535.0 + 0.5);
}

// round(a * level / 65535) for a <= 255: the alpha a at an opacity level.
inline int ScaleByLevel(int a, int level) {
  const uint32_t y = static_cast<uint32_t>(a) * static_cast<uint32_t>(level) + 32767u;
  return static_cast<int>((y + (y >> 16) + 1) >> 16);
}

// Effective top alpha: the top's alpha, scaled by a gate byte (a selection
// mask byte or a clip pixel's alpha) when there is one, then by the opacity.
inline int EffectiveAlpha(int top_alpha, int level) { return ScaleByLevel(top_alpha, level); }
inline int EffectiveAlpha(int top_alpha, int gate, int level) {
  return ScaleByLevel(Div255(top_alpha * gate), level);
}

// ---- Blend colour of one channel: b the base, t the top. ----
inline int BlendNorm(int, int t) { return t; }
inline int BlendMul(int b, int t) { return Div255(b * t); }
inline int BlendDark(int b, int t) { return b < t ? b : t; }
inline int BlendLite(int b, int t) { return b > t ? b : t; }
inline int BlendDiff(int b, int t) { return b > t ? b - t : t - b; }
inline int BlendScreen(int b, int t) { return b + t - Div255(b * t); }
// Colour burn: a white base stays white, a black top burns to black.
inline int BlendBurn(int b, int t) {
  if (b == 255) return 255;
  if (t == 0) return 0;
  const int q = ((255 - b) * 255) / t;
  return q >= 255 ? 0 : 255 - q;
}
// Colour dodge: a black base stays black, a white top dodges to white.
inline int BlendDodge(int b, int t) {
  if (b == 0) return 0;
  if (t == 255) return 255;
  const int q = (b * 255) / (255 - t);
  return q > 255 ? 255 : q;
}
// Hard light: multiply by 2t below the middle, screen with 2t - 255 above it.
// Overlay is the same with the roles of base and top exchanged.
inline int BlendHardLight(int b, int t) {
  return t < 128 ? Div255(2 * b * t) : 255 - Div255(2 * (255 - b) * (255 - t));
}
inline int BlendOverlay(int b, int t) { return BlendHardLight(t, b); }
// Soft light: the base raised to a power set by the top (1 at t = 127 and
// 128, about 2 at t = 0, about 0.5 at t = 255), truncated.
inline int BlendSoftLight(int b, int t) {
  const double k = t >= 128 ? 128.0 / t : (255 - t) * 0.0078125;
  return static_cast<int>(255.0 * std::pow(b / 255.0, k));
}

// Alpha of an edit in the alpha-mask mode: the darkest colour channel g of
// the base scales the effective alpha e and the base's alpha; a white base
// takes nothing.
inline int AlphaMaskAlpha(int e, const uint8_t* base) {
  int g = base[kB];
  if (base[kG] < g) g = base[kG];
  if (base[kR] < g) g = base[kR];
  if (g == 255) return 0;
  return Div255(Div255(g * e) * base[kA]);
}

// The value by which an alpha-mask layer's pixel scales the alpha of the
// layer below: its darkest colour channel times its alpha, at the mask
// layer's opacity level.
inline int MaskValue(const uint8_t* mask_px, int level) {
  int g = mask_px[kB];
  if (mask_px[kG] < g) g = mask_px[kG];
  if (mask_px[kR] < g) g = mask_px[kR];
  return ScaleByLevel(Div255(g * mask_px[kA]), level);
}

// round(p / a) for 0 <= p <= 255 * a, 1 <= a <= 255, halves up.
inline int DivideByAlpha(int p, int a) { return (p + (a >> 1)) / a; }

// The over rule: lays `blend` (the blend colour B of each channel) of the top
// pixel `top` with effective alpha e onto `base` and writes the four result
// bytes to `out` (which may alias `base`). e = 0 leaves the base as it is.
inline void OverPixel(const uint8_t* top, const uint8_t* blend, int e, const uint8_t* base,
                      uint8_t* out) {
  if (e == 0) {
    for (int c = 0; c < 4; ++c) out[c] = base[c];
    return;
  }
  const int ab = base[kA];
  const int w = Div255(ab * (255 - e));
  const int ra = e + w;
  for (int c = 0; c < 3; ++c) {
    const int t = Div255((255 - ab) * top[c] + ab * blend[c]);
    out[c] = static_cast<uint8_t>(DivideByAlpha(t * e + base[c] * w, ra));
  }
  out[kA] = static_cast<uint8_t>(ra);
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
