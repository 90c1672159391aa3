#pragma once
// The palette list stores a colour as the signed 32-bit decimal of its BGRA
// word (opaque black is -16777216, opaque white -1); these convert bit for bit.

#include <cstdint>
#include <cstring>

#include "tesselkit/TskPixel32.h"

namespace cx::palette {

static_assert(sizeof(TskPixel32) == sizeof(int32_t));

inline int32_t ValueFromPixel(TskPixel32 pixel) {
  int32_t v;
  std::memcpy(&v, &pixel, sizeof v);
  return v;
}

inline TskPixel32 PixelFromValue(int32_t value) {
  TskPixel32 p;
  std::memcpy(&p, &value, sizeof p);
  return p;
}

}  // namespace cx::palette
