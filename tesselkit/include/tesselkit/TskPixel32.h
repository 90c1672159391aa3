#pragma once
// TskPixel32: one 8-bit BGRA pixel, the colour word shared by the whole
// program. Blue is the lowest byte, alpha the highest, so the word 0xFF000000
// is opaque black. Colours are not premultiplied by alpha.
//
// The pixel helpers below are pure functions: safe on any thread.

#include <cstdint>

union TskPixel32 {
  uint32_t value;       // the whole word, 0xAARRGGBB
  struct {
    uint8_t b, g, r, a;  // the bytes from the low end
  };
};
static_assert(sizeof(TskPixel32) == 4, "TskPixel32 is one 32-bit word");

inline TskPixel32 tskPixel32(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  TskPixel32 p;
  p.b = b;
  p.g = g;
  p.r = r;
  p.a = a;
  return p;
}

inline bool operator==(TskPixel32 l, TskPixel32 r) { return l.value == r.value; }

// Lays `top` over `bottom` by top's alpha scaled by opacity / 255 and writes
// the result to `out`, which may be either input. Each colour byte becomes
// bottom + (top - bottom) * a / 255 rounded to nearest, a = top.a * opacity / 255;
// the alpha becomes a + bottom.a * (255 - a) / 255 (255 over an opaque bottom).
void AlphaBlendPixel(const TskPixel32* bottom, const TskPixel32* top, uint8_t opacity, TskPixel32* out);

// Hue in degrees (any value; taken modulo 360, so 360 equals 0), saturation
// and value in 0..1 (clamped) to an opaque pixel; channels rounded to nearest.
TskPixel32 tskHSV2RGB(double hue, double saturation, double value);

// The inverse of tskHSV2RGB, alpha ignored: hue in [0, 360) (0 for greys),
// saturation and value in 0..1. Any output pointer may be null.
void tskRGB2HSV(TskPixel32 pixel, double* hue, double* saturation, double* value);
