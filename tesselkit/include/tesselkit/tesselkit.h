#pragma once
// Everything of the block-image library.
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskAffine.h"
#include "tesselkit/TskPixel32.h"
#include "tesselkit/TskRaster.h"
#include "tesselkit/TskRect.h"
