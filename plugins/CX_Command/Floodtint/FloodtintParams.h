#pragma once
// What the fill dialog gathers; the GUI passes a pointer to it as the
// command's data. Without data the command changes nothing.
#include "tesselkit/TskPixel32.h"

struct FloodtintParams {
  TskPixel32 colour{0xFF000000u};  // its alpha byte is replaced by the opacity
  int opacity = 100;               // percent, 0 to 100
};
