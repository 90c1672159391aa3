#pragma once
// One dab of a brush stamped into a block-tiled working image: a layer's edit
// image (4 channels, BGRA) in the foreground colour, or the selection mask's
// edit image (1 channel). Round brushes and picture brushes share the pixel
// rule; only the coverage of each pixel differs. The colour's own alpha is
// not used: a pixel the dabs cover fully is opaque (a stroke applies that
// alpha to the whole stroke, StrokeLimit).
//
// The dab is the brush's own (CXEMBrush::GetBrushFalloffAlpha, hardness,
// texture); the spacing test uses and updates the brush's last dab position.
// Only pixels inside the dab's outer radius are touched, with or without a
// texture; blocks are created only where a non-zero value lands.
//
// Threading: GUI thread (the brush has no lock). The caller holds whatever
// lock guards the image's pixels against a concurrent reader.

#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "canvex/InputData.h"
#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskPixel32.h"

// Stamps one dab for `sample` (working-image coordinates). `opacity` (0 to 1)
// scales the brush's dab alpha. Returns the painted rectangle in
// working-image coordinates, all zero when nothing was stamped (radius 0,
// closer than the spacing to the last dab, wholly outside the image, or an
// image of neither 1 nor 4 channels).
RECT StampBrushDab(CXEMBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample,
                   double opacity = 1.0);

// Stamps one dab of a picture brush for `sample` (working-image
// coordinates): the brush's picture scaled to the dab radius
// (CXImgBrush::BltBrushData, which also keeps the spacing), each picture
// value weighted by the dab's opacity byte and, when the brush holds a
// texture, by the texel under the pixel as for round brushes; then the pixel
// rule of the round brush. Returns the painted rectangle in working-image
// coordinates, all zero when nothing was stamped (no picture, radius 0, too
// close to the last dab, off the image).
RECT StampPictureDab(CXImgBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample);

// One dab of whichever brush: round brushes through StampBrushDab at full
// opacity, picture brushes through StampPictureDab; any other kind paints
// nothing (all-zero rectangle).
RECT StampDab(CXBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample);
