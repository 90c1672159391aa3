#pragma once
// Composition of a layer through the alpha-mask ("amsk") layer directly above
// it: BltSynth, with the source's alpha also scaled by the mask value of the
// mask layer's pixel over it (MaskValue in BlendRules.h: the darkest colour
// channel times the alpha, at the mask layer's opacity). Where the mask image
// has no pixel the layer does not show. The walks, kernels and arguments are
// those of LayerSynthesizerMG::BltSynth; with a clip image both gates apply.
// Same threading contract as BltSynth: no lock, no state.

#include <opencv2/core.hpp>

#include "tesselkit/IplImageExt.h"

namespace cx::compositing {

struct LayerMask {
  const IplImageExt* image = nullptr;  // the mask layer's image
  int x = 0, y = 0;                    // the rectangle's first pixel in it
  double opacity = 1.0;                // the mask layer's opacity
};

void BltSynthMasked(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy, int width,
                    int height, const IplImageExt* src, int sx, int sy, const IplImageExt* clip,
                    int cx, int cy, const LayerMask& mask);
void BltSynthMasked(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int width,
                    int height, const IplImageExt* src, int sx, int sy, const LayerMask& mask);

}  // namespace cx::compositing
