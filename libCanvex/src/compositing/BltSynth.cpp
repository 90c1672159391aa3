// LayerSynthesizerMG::BltSynth: composing a tiled layer image onto a plain
// image, or onto a tiled image through an optional clip image.
#include <opencv2/core.hpp>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/RowDispatch.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

constexpr const char* kBadImage = "LayerSynthesizerMG::BltSynth() image of a wrong format";

// ---- Plain destination ----

void BltSynthPlainWalk(BltRowFn row, const double* opacity, const PlainRows& dst, int dx, int dy,
                       int w, int h, const IplImageExt* src, int sx, int sy) {
  if (!AxisClip::Clip({&dx, &sx}, {dst.width, src->GetWidth()}, &w) ||
      !AxisClip::Clip({&dy, &sy}, {dst.height, src->GetHeight()}, &h)) {
    return;
  }
  const int sbx = BlockIndex(sx, src->x0), sby = BlockIndex(sy, src->y0);
  ForEachBlockSpan(BlockPhase(sy, src->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(sx, src->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows block = BlockRows(src->GetBlock(sbx + j, sby + i));
      if (!block) return;
      uint8_t* d = dst.At(dx + s, dy + t);
      const uint8_t* p = block.At(in_x, in_y);
      for (int r = 0; r < run_h; ++r) {
        row(opacity, d, p, nullptr, run_w);
        d += dst.step;
        p += block.step;
      }
    });
  });
}

// ---- Tiled destination ----

// One run inside one source block (which may be absent), cut into pieces by
// the destination's blocks.
void BltSynthBlock(BltRowFn row, const double* opacity, IplImageExt* dst, int x, int y, int w,
                   int h, const PlainRows& src, int in_x, int in_y, const PlainRows& clip, int cx,
                   int cy) {
  ForEachDestinationPiece<4>(dst, x, y, w, h,
                             [&](uint8_t* d, size_t d_step, int s, int t, int piece, int band) {
    const uint8_t* p = src ? src.At(in_x + s, in_y + t) : nullptr;
    const uint8_t* c = clip ? clip.At(cx + s, cy + t) : nullptr;
    for (int r = 0; r < band; ++r) {
      row(opacity, d, p, c, piece);
      d += d_step;
      if (p != nullptr) p += src.step;
      if (c != nullptr) c += clip.step;
    }
  });
}

// Clips the rectangle and walks the source's blocks (runs of at most 128 by
// 128 from the start when there is no source). No run is skipped: the
// destination gains the blocks of the whole rectangle.
void BltSynthWalk(BltRowFn row, const double* opacity, IplImageExt* dst, int dx, int dy, int w,
                  int h, const IplImageExt* src, int sx, int sy, const PlainRows& clip, int cx,
                  int cy) {
  if (src != nullptr) {
    if (!AxisClip::Clip({&dx, &sx}, {dst->GetWidth(), src->GetWidth()}, &w, &cx) ||
        !AxisClip::Clip({&dy, &sy}, {dst->GetHeight(), src->GetHeight()}, &h, &cy)) {
      return;
    }
  } else if (!AxisClip::Clip({&dx}, {dst->GetWidth()}, &w, &cx) ||
             !AxisClip::Clip({&dy}, {dst->GetHeight()}, &h, &cy)) {
    return;
  }
  if (clip && (cx >= clip.width || cy >= clip.height)) return;
  const int phase_x = src != nullptr ? BlockPhase(sx, src->x0) : 0;
  const int phase_y = src != nullptr ? BlockPhase(sy, src->y0) : 0;
  const int sbx = src != nullptr ? BlockIndex(sx, src->x0) : 0;
  const int sby = src != nullptr ? BlockIndex(sy, src->y0) : 0;
  ForEachBlockSpan(phase_y, h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(phase_x, w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows block =
          src != nullptr ? BlockRows(src->GetBlock(sbx + j, sby + i)) : PlainRows{};
      BltSynthBlock(row, opacity, dst, dx + s, dy + t, run_w, run_h, block, in_x, in_y, clip,
                    cx + s, cy + t);
    });
  });
}

// Walks the clip image's blocks; only where a clip block exists is anything
// composed (or created).
void BltSynthClipWalk(BltRowFn row, const double* opacity, IplImageExt* dst, int dx, int dy, int w,
                      int h, const IplImageExt* src, int sx, int sy, const IplImageExt* clip,
                      int cx, int cy) {
  if (clip == nullptr) {
    BltSynthWalk(row, opacity, dst, dx, dy, w, h, src, sx, sy, {}, 0, 0);
    return;
  }
  ForEachGateBlock<2>(clip, cx, cy, w, h, {dx, sx}, {dy, sy},
                      [&](const cv::Mat* block, int in_x, int in_y, int run_w, int run_h,
                          const std::array<int, 2>& px, const std::array<int, 2>& py) {
    BltSynthWalk(row, opacity, dst, px[0], py[0], run_w, run_h, src, px[1], py[1], BlockRows(block),
                 in_x, in_y);
  });
}

// A layer keeps a blend code the compositing does not know (a Photoshop
// mode read from a file, so that a save writes it back) and is drawn as
// "norm": hiding it would be worse. The load that brought the code in
// warned once; composing says nothing.
const LayerModeRows* FindRowsOrNormal(unsigned int fourcc) {
  const LayerModeRows* rows = FindLayerModeRows(fourcc);
  return rows != nullptr ? rows : FindLayerModeRows(SYNTH_FOURCC_NORM);
}

bool IsLayerImage(const IplImageExt* img) { return img != nullptr && img->GetChannels() == 4; }

}  // namespace
}  // namespace cx::compositing

using namespace cx::compositing;

void LayerSynthesizerMG::BltSynth(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy,
                                  int width, int height, const IplImageExt* src, int sx, int sy) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (src == nullptr) return;
  if (dst == nullptr || dst->type() != CV_8UC4 || !IsLayerImage(src)) {
    OutputError::PushLog(LOG_LEVEL_2, kBadImage);
    return;
  }
  BltSynthPlainWalk(rows->blt, &opacity, RowsOf(dst), dx, dy, width, height, src, sx, sy);
}

void LayerSynthesizerMG::BltSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                                  int dy, int width, int height, const IplImageExt* src, int sx,
                                  int sy, const IplImageExt* clip, int cx, int cy) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (!IsLayerImage(dst) || (src != nullptr && !IsLayerImage(src)) ||
      (clip != nullptr && !IsLayerImage(clip))) {
    OutputError::PushLog(LOG_LEVEL_2, kBadImage);
    return;
  }
  BltSynthClipWalk(rows->blt, &opacity, dst, dx, dy, width, height, src, sx, sy, clip, cx, cy);
}
