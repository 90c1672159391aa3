// LayerSynthesizerMG::BlendSynth and its lock-pixel-alpha twin: the dispatch
// by blend code, the walk over a tiled mask's blocks, the walk over the over
// image's blocks and the block step that cuts each run by destination blocks.
#include <opencv2/core.hpp>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/RowDispatch.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

constexpr const char* kUnknownCode = "LayerSynthesizerMG::BlendSynth() unknown layer synth fourcc";
constexpr const char* kBadImage = "LayerSynthesizerMG::BlendSynth() image of a wrong format";

// "subA": the destination becomes the under colour with the alpha lowered by
// the top's alpha at the opacity. No mask.
void SubAlphaRow(const double* opacity, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                 const uint8_t*, int n) {
  SubAlphaScalarRow(opacity, dst, under, over, n);
}

// "subA" of the lock form: where the top block exists, the destination's
// colour becomes the under colour; its alpha, the top and the opacity are not
// used. A missing under block reads 0.
void SubAlphaLockPixelAlphaRow(const double*, uint8_t* dst, const uint8_t* under,
                               const uint8_t* over, const uint8_t*, int n) {
  if (over == nullptr) return;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) dst[4 * i + c] = under != nullptr ? under[4 * i + c] : 0;
  }
}

// One run inside one block of the over (and under) image, cut into pieces by
// the destination's blocks.
void BlendSynthBlock(BlendRowFn row, const double* opacity, IplImageExt* dst, int x, int y, int w,
                     int h, const PlainRows& under, const PlainRows& over, int in_x, int in_y,
                     const PlainRows& mask, int mx, int my) {
  for (int t = 0; t < h;) {
    const int yy = y + t;
    const int band = std::min(TSK_BLOCK_SIZE - BlockPhase(yy, dst->y0), h - t);
    for (int s = 0; s < w;) {
      const int xx = x + s;
      const int piece = std::min(TSK_BLOCK_SIZE - BlockPhase(xx, dst->x0), w - s);
      const uint8_t* u = under ? under.At(in_x + s, in_y + t) : nullptr;
      const uint8_t* o = over ? over.At(in_x + s, in_y + t) : nullptr;
      const uint8_t* m = mask ? mask.At(mx + s, my + t) : nullptr;
      cv::Mat* block = DestinationBlock(dst, xx, yy);
      if (block == nullptr) return;  // outside the extent: cannot happen after clipping
      uint8_t* d = block->data + BlockPhase(xx, dst->x0) * 4 +
                   static_cast<size_t>(BlockPhase(yy, dst->y0)) * block->step[0];
      for (int r = 0; r < band; ++r) {
        row(opacity, d, u, o, m, piece);
        d += block->step[0];
        if (u != nullptr) u += under.step;
        if (o != nullptr) o += over.step;
        if (m != nullptr) m += mask.step;
      }
      s += piece;
    }
    t += band;
  }
}

// Clips the rectangle and walks the over image's blocks.
void BlendSynthWalk(BlendRowFn row, const double* opacity, IplImageExt* dst, int dx, int dy, int w,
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
  const int ubx = BlockIndex(ux, under->x0), uby = BlockIndex(uy, under->y0);
  const int obx = BlockIndex(ox, over->x0), oby = BlockIndex(oy, over->y0);
  ForEachBlockSpan(BlockPhase(oy, over->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(ox, over->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows u = BlockRows(under->GetBlock(ubx + j, uby + i));
      const PlainRows o = BlockRows(over->GetBlock(obx + j, oby + i));
      if (!u && !o) return;
      BlendSynthBlock(row, opacity, dst, dx + s, dy + t, run_w, run_h, u, o, in_x, in_y, mask,
                      mx + s, my + t);
    });
  });
}

// Walks the tiled mask's blocks; only existing blocks are applied. With
// `use_mask` false the blocks only choose the area ("subA").
void BlendSynthMaskWalk(BlendRowFn row, bool use_mask, const double* opacity, IplImageExt* dst,
                        int dx, int dy, int w, int h, const IplImageExt* under, int ux, int uy,
                        const IplImageExt* over, int ox, int oy, const IplImageExt* mask, int mx,
                        int my) {
  if (mask == nullptr) {
    BlendSynthWalk(row, opacity, dst, dx, dy, w, h, under, ux, uy, over, ox, oy, {}, 0, 0);
    return;
  }
  // Only the mask's own start and extent cut here; the walk below clips the rest.
  int mask_x = mx, mask_y = my;
  const int64_t shift_x = mask_x < 0 ? -static_cast<int64_t>(mask_x) : 0;
  const int64_t shift_y = mask_y < 0 ? -static_cast<int64_t>(mask_y) : 0;
  int64_t ww = std::min<int64_t>(static_cast<int64_t>(w) - shift_x,
                                 static_cast<int64_t>(mask->GetWidth()) - (mask_x + shift_x));
  int64_t hh = std::min<int64_t>(static_cast<int64_t>(h) - shift_y,
                                 static_cast<int64_t>(mask->GetHeight()) - (mask_y + shift_y));
  if (ww <= 0 || hh <= 0) return;
  const int64_t ddx = dx + shift_x, uux = ux + shift_x, oox = ox + shift_x;
  const int64_t ddy = dy + shift_y, uuy = uy + shift_y, ooy = oy + shift_y;
  mask_x = static_cast<int>(mask_x + shift_x);
  mask_y = static_cast<int>(mask_y + shift_y);
  // Starts far outside every image would not fit an int: nothing to draw then.
  for (int64_t v : {ddx, uux, oox, ddy, uuy, ooy}) {
    if (v > INT32_MAX || v < INT32_MIN) return;
  }
  const int mbx = BlockIndex(mask_x, mask->x0), mby = BlockIndex(mask_y, mask->y0);
  ForEachBlockSpan(BlockPhase(mask_y, mask->y0), static_cast<int>(hh),
                   [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(mask_x, mask->x0), static_cast<int>(ww),
                     [&](int j, int s, int in_x, int run_w) {
      const cv::Mat* block = mask->GetBlock(mbx + j, mby + i);
      if (block == nullptr) return;
      const PlainRows m = use_mask ? BlockRows(block) : PlainRows{};
      BlendSynthWalk(row, opacity, dst, static_cast<int>(ddx + s), static_cast<int>(ddy + t), run_w,
                     run_h, under, static_cast<int>(uux + s), static_cast<int>(uuy + t), over,
                     static_cast<int>(oox + s), static_cast<int>(ooy + t), m, in_x, in_y);
    });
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
  BlendSynthWalk(row, &opacity, dst, dx, dy, width, height, under, ux, uy, over, ox, oy, m,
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
  BlendSynthMaskWalk(row, !sub_alpha, &opacity, dst, dx, dy, width, height, under, ux, uy, over,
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
