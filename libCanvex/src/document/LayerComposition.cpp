/*
 * Collects what a blend needs from a layer (image, opacity, blend code, clip image, mask) and
 * hands it to the blitters, which do the pixel work. The general compositions first turn away
 * nodes that paint nothing, then look for a mask above the node and pick the masked or the plain
 * blitter. Document positions become image positions by subtracting the left and top of each
 * layer's rectangle. The checker and opaque-base forms are one-pass shortcuts that answer false
 * when they do not apply, so a caller must be ready to take the general path.
 */
#include "document/LayerComposition.h"

#include <memory>

#include "canvex/IImgLayer.h"
#include "canvex/LayerSynthesizerMG.h"
#include "compositing/CheckerComposition.h"
#include "compositing/MaskedComposition.h"

namespace document_detail {
namespace {

// The visible alpha-mask layer directly above `layer`, held in `hold`, or null.
const IImgLayer* MaskOver(const IImgLayer& layer, std::shared_ptr<IImgLayer>* hold) {
  *hold = layer.GetOverLayer().lock();
  // The raw pointer stays valid only as long as the caller's `hold` does, so `hold` has to outlive
  // the blit that reads the mask.
  const IImgLayer* over = hold->get();
  if (over == nullptr || !over->IsVisible() || over->m_LayerImage == nullptr ||
      CompositionCode(*over) != SYNTH_FOURCC_AMSK) {
    return nullptr;
  }
  return over;
}

// Moves the document point into the mask's own pixels: with the mask's left at 100, src_x 130
// reads its column 30.
cx::compositing::LayerMask MaskAt(const IImgLayer& mask, int src_x, int src_y) {
  return {mask.m_LayerImage, src_x - mask.m_LayerRect.left, src_y - mask.m_LayerRect.top,
          mask.m_Opacity};
}

// Opacity is compared exactly, so a tiny non-zero value still goes to the blitter.
bool PaintsNothing(const IImgLayer& layer, const IplImageExt* image) {
  return layer.m_Opacity == 0.0 || image == nullptr || CompositionCode(layer) == SYNTH_FOURCC_AMSK;
}

}  // namespace

SynthFourCC CompositionCode(const IImgLayer& layer) { return layer.m_LayerSynthFourCC; }

void ComposeLayerNode(const IImgLayer& layer, IplImageExt* dst, int dst_x, int dst_y, int src_x,
                      int src_y, int w, int h, const IImgLayer* clip_by) {
  // The start is not clipped here: with the layer's left at 50, src_x 40 gives an image column of
  // -10, which is passed on as it is.
  ComposeNodeImage(layer, layer.m_LayerImage, src_x - layer.m_LayerRect.left, src_y - layer.m_LayerRect.top,
                   dst, dst_x, dst_y, src_x, src_y, w, h, clip_by);
}

void ComposeLayerNode(const IImgLayer& layer, cv::Mat* dst, int dst_x, int dst_y, int src_x,
                      int src_y, int w, int h) {
  ComposeNodeImage(layer, layer.m_LayerImage, src_x - layer.m_LayerRect.left, src_y - layer.m_LayerRect.top,
                   dst, dst_x, dst_y, src_x, src_y, w, h);
}

// The document position is needed besides sx, sy because `image` may be a tile with its own
// origin, while clip and mask are placed by their layers' rectangles.
void ComposeNodeImage(const IImgLayer& layer, const IplImageExt* image, int sx, int sy, IplImageExt* dst,
                      int dst_x, int dst_y, int src_x, int src_y, int w, int h, const IImgLayer* clip_by) {
  if (PaintsNothing(layer, image)) return;
  const IplImageExt* clip = nullptr;
  int cx = 0, cy = 0;
  // A clip layer without an image counts as no clip, so the node then paints unclipped.
  if (clip_by != nullptr && clip_by->m_LayerImage != nullptr) {
    clip = clip_by->m_LayerImage;
    cx = src_x - clip_by->m_LayerRect.left;
    cy = src_y - clip_by->m_LayerRect.top;
  }
  std::shared_ptr<IImgLayer> hold;
  if (const IImgLayer* mask = MaskOver(layer, &hold)) {
    cx::compositing::BltSynthMasked(CompositionCode(layer), layer.m_Opacity, dst, dst_x, dst_y, w, h, image,
                                    sx, sy, clip, cx, cy, MaskAt(*mask, src_x, src_y));
  } else {
    LayerSynthesizerMG::BltSynth(CompositionCode(layer), layer.m_Opacity, dst, dst_x, dst_y, w, h, image, sx, sy,
                                 clip, cx, cy);
  }
}

void ComposeNodeImage(const IImgLayer& layer, const IplImageExt* image, int sx, int sy, cv::Mat* dst,
                      int dst_x, int dst_y, int src_x, int src_y, int w, int h) {
  if (PaintsNothing(layer, image)) return;
  std::shared_ptr<IImgLayer> hold;
  if (const IImgLayer* mask = MaskOver(layer, &hold)) {
    cx::compositing::BltSynthMasked(CompositionCode(layer), layer.m_Opacity, dst, dst_x, dst_y, w, h, image,
                                    sx, sy, MaskAt(*mask, src_x, src_y));
  } else {
    LayerSynthesizerMG::BltSynth(CompositionCode(layer), layer.m_Opacity, dst, dst_x, dst_y, w, h, image, sx,
                                 sy);
  }
}

bool LaysOverChecker(const IImgLayer& layer, const cv::Mat* dst) {
  std::shared_ptr<IImgLayer> hold;
  // dst is tested for null before its type is read, and the mask lookup, the costliest test, comes
  // last.
  return dst != nullptr && dst->type() == CV_8UC4 && layer.m_Opacity != 0.0 &&
         CompositionCode(layer) != SYNTH_FOURCC_AMSK && MaskOver(layer, &hold) == nullptr;
}

bool ComposeNodeImageOverChecker(const IImgLayer& layer, const IplImageExt* image, int image_x, int image_y,
                                 cv::Mat* dst, int dst_x, int dst_y, int w, int h, const CheckerPattern& pattern) {
  // The image is tested here because LaysOverChecker looks only at the layer and dst.
  if (image == nullptr || !LaysOverChecker(layer, dst)) return false;
  return cx::compositing::BltSynthOverChecker(CompositionCode(layer), layer.m_Opacity, dst, dst_x, dst_y, w, h,
                                              image, image_x, image_y, pattern);
}

bool ComposeLayerOverOpaque(const IImgLayer& layer, const IImgLayer& base, cv::Mat* dst, int x, int y, int w,
                            int h) {
  if (layer.m_LayerImage == nullptr || base.m_LayerImage == nullptr || !LaysOverChecker(layer, dst)) return false;
  // x and y are both the dst and the document position. At x 200, a base with left 0 is read at
  // column 200 and a layer with left 150 at column 50. The base's opacity and blend code are not
  // consulted.
  return cx::compositing::BltSynthOverOpaque(CompositionCode(layer), layer.m_Opacity, dst, x, y, w, h,
                                             base.m_LayerImage, x - base.m_LayerRect.left, y - base.m_LayerRect.top,
                                             layer.m_LayerImage, x - layer.m_LayerRect.left,
                                             y - layer.m_LayerRect.top);
}

}  // namespace document_detail
