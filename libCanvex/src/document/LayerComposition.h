#pragma once
// How a node of the layer tree composes onto its group's image, the draw
// image or a merge image: with its blend mode and opacity, clipped by the
// alpha of the layer below it when it clips to it (tiled destinations), and
// masked by a visible alpha-mask ("amsk") layer directly above it at its
// level. An alpha-mask layer paints nothing itself; a hidden one masks
// nothing; one with nothing below it at its level does nothing.
//
// Runs under the lock that covers the destination, like every composition
// (the layer-tree lock for group images, the draw-image lock for the draw
// image); reads the node and its siblings' attributes and images.

#include <opencv2/core.hpp>

#include "canvex/SynthFourCC.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRaster.h"

class IImgLayer;

namespace document_detail {

// The blend code `layer` composes with. The one place where composition
// reads a layer's code.
SynthFourCC CompositionCode(const IImgLayer& layer);

// Composes the w x h area of `layer` at document (src_x, src_y) onto dst at
// (dst_x, dst_y). `clip_by`: the layer whose alpha clips it, or null.
void ComposeLayerNode(const IImgLayer& layer, IplImageExt* dst, int dst_x, int dst_y, int src_x,
                      int src_y, int w, int h, const IImgLayer* clip_by);
void ComposeLayerNode(const IImgLayer& layer, cv::Mat* dst, int dst_x, int dst_y, int src_x,
                      int src_y, int w, int h);

// The same with `image` standing in for the node's own image: document
// (src_x, src_y) lies at (image_x, image_y) in it. A group that keeps no image
// composes its children into a tile and lays the tile with this.
void ComposeNodeImage(const IImgLayer& layer, const IplImageExt* image, int image_x, int image_y,
                      IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int w, int h,
                      const IImgLayer* clip_by);
void ComposeNodeImage(const IImgLayer& layer, const IplImageExt* image, int image_x, int image_y,
                      cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int w, int h);

// Whether ComposeNodeImageOverChecker lays `layer` onto dst: a layer that
// paints (some opacity, not an alpha-mask layer), with no alpha-mask layer
// over it, onto an 8-bit four-channel image.
bool LaysOverChecker(const IImgLayer& layer, const cv::Mat* dst);
// The checkerboard `pattern` over the w x h area at (dst_x, dst_y) of dst
// with `image` laid on it as ComposeNodeImage lays it (document (dst_x,
// dst_y) at (image_x, image_y) in it), each pixel written once. False, and
// nothing written, where LaysOverChecker is false or the image is not a
// four-channel one.
bool ComposeNodeImageOverChecker(const IImgLayer& layer, const IplImageExt* image, int image_x, int image_y,
                                 cv::Mat* dst, int dst_x, int dst_y, int w, int h, const CheckerPattern& pattern);

// The w x h area at document (x, y) of dst (the draw image's own
// coordinates) becomes `layer` laid as ComposeLayerNode lays it over the
// opaque layer `base` copied in, base read and dst written once. False, and
// nothing written, where that form does not apply (LaysOverChecker false
// for layer, or the area crosses a block edge of either image); base must be
// opaque over the area.
bool ComposeLayerOverOpaque(const IImgLayer& layer, const IImgLayer& base, cv::Mat* dst, int x, int y, int w, int h);

}  // namespace document_detail
