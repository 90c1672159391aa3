#pragma once
// The canvas's compositions in one pass: a tiled layer image laid onto a
// plain image over the checkerboard the canvas shows behind its layers, or
// over an opaque layer image. Over the checkerboard: each destination row is
// written once, from a pattern row and the layer's row, and never read
// before. The bytes are those of CheckerImageRect over the rectangle followed
// by LayerSynthesizerMG::BltSynth of the layer: the pattern is opaque and lies
// under every pixel, so each pixel is the over rule of the layer's pixel on
// the pattern's, which the mode's edit-application row (the layer laid on a
// base row into a third row) gives at every instruction-set level. Where the
// layer has no block, or the rectangle leaves the layer, the pattern alone.
//
// Threading: like every composition, under the lock that covers dst; src is
// only read.

#include <opencv2/core.hpp>

#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRaster.h"

namespace cx::compositing {

// The w x h rectangle at (dx, dy) of dst (cut to dst) becomes the pattern
// (counted from dst's pixel (0, 0)) with the layer image src laid over it in
// mode `fourcc` at `opacity`; dst pixel (dx, dy) meets src pixel (sx, sy).
// False, and nothing written, where this form does not apply: dst not 8-bit
// four-channel, src null or not four-channel, an alpha-mask code (which
// paints nothing itself), a cell below 1. The caller then draws the pattern
// and lays the layer one after the other.
bool BltSynthOverChecker(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int w, int h,
                         const IplImageExt* src, int sx, int sy, const CheckerPattern& pattern);

// The w x h rectangle at (dx, dy) of dst becomes the layer image src (from
// (sx, sy)) laid in mode `fourcc` at `opacity` over the image `base` (from
// (bx, by)), which must be opaque there: the bytes of base copied in and src
// laid over it, base read and dst written once. Where src has no block, base
// alone. False, and nothing written, where this form does not apply: the
// rectangle leaves dst, crosses a block edge of base or src, or base has no
// block there; images as for BltSynthOverChecker (base four-channel too).
bool BltSynthOverOpaque(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int w, int h,
                        const IplImageExt* base, int bx, int by, const IplImageExt* src, int sx, int sy);

}  // namespace cx::compositing
