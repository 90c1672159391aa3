#pragma once
// What the fill dialog gathers. The GUI passes a pointer to it as the
// command's data; without data the command fills one with the foreground
// colour and asks for the values through AskCommandParams
// (canvex/CXCommandDialog.h).
#include "tesselkit/TskPixel32.h"

struct FloodtintParams {
  TskPixel32 colour{0xFF000000u};  // its alpha byte is replaced by the opacity
  int opacity = 100;               // percent, 0 to 100
};
