// LayerSynthesizerMG::BlendSynth and its lock-pixel-alpha twin: the dispatch
// by blend code, the walk over a tiled mask's blocks, the walk over the over
// image's blocks and the block step that cuts each run by destination blocks.
#include <opencv2/core.hpp>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/BlendRules.h"
#include "compositing/RowDispatch.h"
#include "compositing/ScalarRows.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

constexpr const char* kUnknownCode = "LayerSynthesizerMG::BlendSynth() unknown layer synth fourcc";
constexpr const char* kBadImage = "LayerSynthesizerMG::BlendSynth() image of a wrong format";

// "subA": the destination becomes the under colour with the alpha lowered by
// the top's alpha at the opacity. No mask.
void SubAlphaRow(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                 const uint8_t*, int n) {
  SubAlphaScalarRow(level, dst, under, over, n);
}

// "subA" of the lock form: where the top block exists, the destination's
// colour becomes the under colour; its alpha, the top and the opacity are not
// used. A missing under block reads 0.
void SubAlphaLockPixelAlphaRow(int, uint8_t* dst, const uint8_t* under,
                               const uint8_t* over, const uint8_t*, int n) {
  if (over == nullptr) return;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) dst[4 * i + c] = under != nullptr ? under[4 * i + c] : 0;
  }
}

constexpr int kMaskRowsAhead = 4;

void PrefetchRow(const uint8_t* p, int bytes) {
  for (int k = 0; k < bytes; k += 64) __builtin_prefetch(p + k);
  __builtin_prefetch(p + bytes - 1);
}

// One run inside one block of the over (and under) image, cut into pieces by
// the destination's blocks.
void BlendSynthBlock(BlendRowFn row, int level, IplImageExt* dst, int x, int y, int w,
                     int h, const PlainRows& under, const PlainRows& over, int in_x, int in_y,
                     const PlainRows& mask, int mx, int my) {
  ForEachDestinationPiece<4>(dst, x, y, w, h,
                             [&](uint8_t* d, size_t d_step, int s, int t, int piece, int band) {
    const uint8_t* u = under ? under.At(in_x + s, in_y + t) : nullptr;
    const uint8_t* o = over ? over.At(in_x + s, in_y + t) : nullptr;
    const uint8_t* m = mask ? mask.At(mx + s, my + t) : nullptr;
    for (int r = 0; r < band; ++r) {
      // A plain mask's rows lie a whole image width apart, too far for the
      // processor to fetch them ahead by itself.
      if (m != nullptr && r + kMaskRowsAhead < band) PrefetchRow(m + kMaskRowsAhead * mask.step, piece);
      row(level, d, u, o, m, piece);
      d += d_step;
      if (u != nullptr) u += under.step;
      if (o != nullptr) o += over.step;
      if (m != nullptr) m += mask.step;
    }
  });
}

// Clips the rectangle and walks the over image's blocks.
void BlendSynthWalk(BlendRowFn row, int level, IplImageExt* dst, int dx, int dy, int w,
                    int h, const IplImageExt* under, int ux, int uy, const IplImageExt* over, int ox,
                    int oy, const PlainRows& mask, int mx, int my) {
  if (mask) {
    if (!AxisClip::Clip({&dx, &ux, &ox, &mx},
                        {dst->GetWidth(), under->GetWidth(), over->GetWidth(), mask.width}, &w) ||
        !AxisClip::Clip({&dy, &uy, &oy, &my},
                        {dst->GetHeight(), under->GetHeight(), over->GetHeight(), mask.height},
                        &h)) {
      return;
    }
  } else if (!AxisClip::Clip({&dx, &ux, &ox}, {dst->GetWidth(), under->GetWidth(), over->GetWidth()},
                             &w) ||
             !AxisClip::Clip({&dy, &uy, &oy},
                             {dst->GetHeight(), under->GetHeight(), over->GetHeight()}, &h)) {
    return;
  }
  ForEachUnderOverBlock(under, ux, uy, over, ox, oy, w, h,
                        [&](const PlainRows& u, const PlainRows& o, int s, int t, int in_x,
                            int in_y, int run_w, int run_h) {
    BlendSynthBlock(row, level, dst, dx + s, dy + t, run_w, run_h, u, o, in_x, in_y, mask, mx + s,
                    my + t);
  });
}

// Walks the tiled mask's blocks; only existing blocks are applied. With
// `use_mask` false the blocks only choose the area ("subA").
void BlendSynthMaskWalk(BlendRowFn row, bool use_mask, int level, IplImageExt* dst,
                        int dx, int dy, int w, int h, const IplImageExt* under, int ux, int uy,
                        const IplImageExt* over, int ox, int oy, const IplImageExt* mask, int mx,
                        int my) {
  if (mask == nullptr) {
    BlendSynthWalk(row, level, dst, dx, dy, w, h, under, ux, uy, over, ox, oy, {}, 0, 0);
    return;
  }
  // Only the mask's own start and extent cut here; the walk below clips the rest.
  ForEachGateBlock<3>(mask, mx, my, w, h, {dx, ux, ox}, {dy, uy, oy},
                      [&](const cv::Mat* block, int in_x, int in_y, int run_w, int run_h,
                          const std::array<int, 3>& px, const std::array<int, 3>& py) {
    const PlainRows m = use_mask ? BlockRows(block) : PlainRows{};
    BlendSynthWalk(row, level, dst, px[0], py[0], run_w, run_h, under, px[1], py[1], over, px[2],
                   py[2], m, in_x, in_y);
  });
}

bool IsLayerImage(const IplImageExt* img) { return img != nullptr && img->GetChannels() == 4; }

// Checks the images; false (after an ERROR record where a caller erred) when
// nothing may be drawn.
bool EditImagesUsable(const IplImageExt* dst, const IplImageExt* under, const IplImageExt* over) {
  if (IsLayerImage(dst) && IsLayerImage(under) && IsLayerImage(over)) return true;
  OutputError::PushLog(LOG_LEVEL_2, kBadImage);
  return false;
}

bool PlainMaskUsable(const cv::Mat* mask) {
  if (mask == nullptr || mask->type() == CV_8UC1) return true;
  OutputError::PushLog(LOG_LEVEL_2, kBadImage);
  return false;
}

void RunPlainMaskForm(bool lock, unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                      int dy, int width, int height, const IplImageExt* under, int ux, int uy,
                      const IplImageExt* over, int ox, int oy, const cv::Mat* mask, int mx, int my) {
  BlendRowFn row = nullptr;
  bool use_mask = true;
  if (fourcc == SYNTH_FOURCC_SUBA) {
    row = lock ? &SubAlphaLockPixelAlphaRow : &SubAlphaRow;
    use_mask = false;
  } else if (const LayerModeRows* rows = FindLayerModeRows(fourcc)) {
    row = lock ? rows->blend_lock : rows->blend;
  } else {
    OutputError::PushLog(LOG_LEVEL_2, kUnknownCode);
    return;
  }
  if (!EditImagesUsable(dst, under, over) || !PlainMaskUsable(mask)) return;
  const PlainRows m = use_mask ? RowsOf(mask) : PlainRows{};
  BlendSynthWalk(row, OpacityLevel(opacity), dst, dx, dy, width, height, under, ux, uy, over, ox, oy, m,
                 use_mask ? mx : 0, use_mask ? my : 0);
}

}  // namespace
}  // namespace cx::compositing

using namespace cx::compositing;

void LayerSynthesizerMG::BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                                    int dy, int width, int height, const IplImageExt* under,
                                    int ux, int uy, const IplImageExt* over, int ox, int oy,
                                    const IplImageExt* mask, int mx, int my) {
  BlendRowFn row = nullptr;
  const bool sub_alpha = fourcc == SYNTH_FOURCC_SUBA;
  if (sub_alpha) {
    row = &SubAlphaRow;
  } else if (const LayerModeRows* rows = FindLayerModeRows(fourcc)) {
    row = rows->blend;
  } else {
    OutputError::PushLog(LOG_LEVEL_2, kUnknownCode);
    return;
  }
  if (!EditImagesUsable(dst, under, over)) return;
  if (mask != nullptr && mask->GetChannels() != 1) {
    OutputError::PushLog(LOG_LEVEL_2, kBadImage);
    return;
  }
  BlendSynthMaskWalk(row, !sub_alpha, OpacityLevel(opacity), dst, dx, dy, width, height, under, ux, uy, over,
                     ox, oy, mask, mx, my);
}

void LayerSynthesizerMG::BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                                    int dy, int width, int height, const IplImageExt* under,
                                    int ux, int uy, const IplImageExt* over, int ox, int oy,
                                    const cv::Mat* mask, int mx, int my) {
  RunPlainMaskForm(false, fourcc, opacity, dst, dx, dy, width, height, under, ux, uy, over, ox, oy,
                   mask, mx, my);
}

void LayerSynthesizerMG::BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                                    int dy, int width, int height, const IplImageExt* under,
                                    int ux, int uy, const IplImageExt* over, int ox, int oy,
                                    std::nullptr_t, int mx, int my) {
  RunPlainMaskForm(false, fourcc, opacity, dst, dx, dy, width, height, under, ux, uy, over, ox, oy,
                   nullptr, mx, my);
}

void LayerSynthesizerMG::BlendSynthLockPixelAlpha(unsigned int fourcc, double opacity,
                                                  IplImageExt* dst, int dx, int dy, int width,
                                                  int height, const IplImageExt* under, int ux,
                                                  int uy, const IplImageExt* over, int ox, int oy,
                                                  const cv::Mat* mask, int mx, int my) {
  RunPlainMaskForm(true, fourcc, opacity, dst, dx, dy, width, height, under, ux, uy, over, ox, oy,
                   mask, mx, my);
}
