#pragma once
// The checkerboard behind the layers, as the view shows the canvas and the
// native format's composite keeps it: white and grey squares of 5 pixels.

#include "tesselkit/TskRaster.h"

inline const CheckerPattern kCanvasChecker{tskPixel32(255, 255, 255, 255), tskPixel32(100, 100, 100, 255), 5};
