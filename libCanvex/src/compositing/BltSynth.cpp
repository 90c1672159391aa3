// LayerSynthesizerMG::BltSynth: composing a tiled layer image onto a plain
// image, or onto a tiled image through an optional clip image; and the same
// through an alpha-mask layer (MaskedComposition.h).
#include <opencv2/core.hpp>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/BlendRules.h"
#include "compositing/IsaSse2.h"
#include "compositing/MaskedComposition.h"
#include "compositing/MaskedRows.h"
#include "compositing/RowDispatch.h"
#include "compositing/TiledAccess.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {
namespace {

constexpr const char* kBadImage = "LayerSynthesizerMG::BltSynth() image of a wrong format";

// ---- Plain destination ----

// Clips the rectangle and walks the source's blocks; runs without a source
// block are skipped. A clip (a plain 4-channel image whose alpha gates the
// source, may be empty) moves with the starts.
void BltSynthPlainWalk(BltRowFn row, int level, const PlainRows& dst, int dx, int dy, int w, int h,
                       const IplImageExt* src, int sx, int sy, const PlainRows& clip, int cx,
                       int cy) {
  if (!AxisClip::Clip({&dx, &sx}, {dst.width, src->GetWidth()}, &w, &cx) ||
      !AxisClip::Clip({&dy, &sy}, {dst.height, src->GetHeight()}, &h, &cy)) {
    return;
  }
  const int sbx = BlockIndex(sx, src->x0), sby = BlockIndex(sy, src->y0);
  ForEachBlockSpan(BlockPhase(sy, src->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(sx, src->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows block = BlockRows(src->GetBlock(sbx + j, sby + i));
      if (!block) return;
      uint8_t* d = dst.At(dx + s, dy + t);
      const uint8_t* p = block.At(in_x, in_y);
      const uint8_t* c = clip ? clip.At(cx + s, cy + t) : nullptr;
      for (int r = 0; r < run_h; ++r) {
        row(level, d, p, c, run_w);
        d += dst.step;
        p += block.step;
        if (c != nullptr) c += clip.step;
      }
    });
  });
}

// ---- Tiled destination ----

// One run inside one source block, cut into pieces by the destination's
// blocks (created where absent).
void BltSynthBlock(BltRowFn row, int level, IplImageExt* dst, int x, int y, int w, int h,
                   const PlainRows& src, int in_x, int in_y, const PlainRows& clip, int cx, int cy) {
  ForEachDestinationPiece<4>(dst, x, y, w, h,
                             [&](uint8_t* d, size_t d_step, int s, int t, int piece, int band) {
    const uint8_t* p = src.At(in_x + s, in_y + t);
    const uint8_t* c = clip ? clip.At(cx + s, cy + t) : nullptr;
    for (int r = 0; r < band; ++r) {
      row(level, d, p, c, piece);
      d += d_step;
      p += src.step;
      if (c != nullptr) c += clip.step;
    }
  });
}

// Clips the rectangle and walks the source's blocks. A run without a source
// block draws nothing and is skipped: the destination gains blocks only where
// the source has some, so a small layer composed into a canvas-sized group
// costs its own blocks, not the canvas's (an absent block reads as the zeros
// a new one would hold). With no source nothing is drawn or created.
void BltSynthWalk(BltRowFn row, int level, IplImageExt* dst, int dx, int dy, int w, int h,
                  const IplImageExt* src, int sx, int sy, const PlainRows& clip, int cx, int cy) {
  if (src == nullptr) return;
  if (!AxisClip::Clip({&dx, &sx}, {dst->GetWidth(), src->GetWidth()}, &w, &cx) ||
      !AxisClip::Clip({&dy, &sy}, {dst->GetHeight(), src->GetHeight()}, &h, &cy)) {
    return;
  }
  if (clip && (cx >= clip.width || cy >= clip.height)) return;
  const int sbx = BlockIndex(sx, src->x0), sby = BlockIndex(sy, src->y0);
  ForEachBlockSpan(BlockPhase(sy, src->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(sx, src->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows block = BlockRows(src->GetBlock(sbx + j, sby + i));
      if (!block) return;
      BltSynthBlock(row, level, dst, dx + s, dy + t, run_w, run_h, block, in_x, in_y, clip, cx + s,
                    cy + t);
    });
  });
}

// Walks the clip image's blocks; only where a clip block exists is anything
// composed (or created).
void BltSynthClipWalk(BltRowFn row, int level, IplImageExt* dst, int dx, int dy, int w, int h,
                      const IplImageExt* src, int sx, int sy, const IplImageExt* clip, int cx,
                      int cy) {
  if (clip == nullptr) {
    BltSynthWalk(row, level, dst, dx, dy, w, h, src, sx, sy, {}, 0, 0);
    return;
  }
  ForEachGateBlock<2>(clip, cx, cy, w, h, {dx, sx}, {dy, sy},
                      [&](const cv::Mat* block, int in_x, int in_y, int run_w, int run_h,
                          const std::array<int, 2>& px, const std::array<int, 2>& py) {
    BltSynthWalk(row, level, dst, px[0], py[0], run_w, run_h, src, px[1], py[1], BlockRows(block),
                 in_x, in_y);
  });
}

// ---- Through an alpha-mask layer ----

// Writes the mask values (MaskValue) of n mask pixels into the alpha bytes of
// n gate pixels (their other bytes 0); true when any value is above 0.
bool MaskValueRow(const uint8_t* m, int level, uint8_t* gate, int n) {
  using Isa = IsaSse2;
  using V = Isa::V;
  const V byte = Isa::Set32(0xFF), lv = Isa::Set32(level);
  V any = Isa::Zero();
  int i = 0;
  for (; i + Isa::kPixels <= n; i += Isa::kPixels) {
    const V px = Isa::Load(m + 4 * i);
    const V g = Isa::Min16(Isa::Min16(Isa::And(px, byte), Isa::And(Isa::Srli32<8>(px), byte)),
                           Isa::And(Isa::Srli32<16>(px), byte));
    const V v = ScaleByLevel32<Isa>(Div255x32<Isa>(SmallProduct32<Isa>(g, AlphaOf32<Isa>(px))), lv);
    const V out = Isa::Slli32<24>(v);
    any = Isa::Or(any, out);
    Isa::Store(gate + 4 * i, out);
  }
  bool open = !Isa::All(Isa::CmpEq32(any, Isa::Zero()));
  for (; i < n; ++i) {
    const int v = MaskValue(m + 4 * i, level);
    gate[4 * i] = gate[4 * i + 1] = gate[4 * i + 2] = 0;
    gate[4 * i + kA] = static_cast<uint8_t>(v);
    open = open || v != 0;
  }
  return open;
}

// The gate of one tile: in the alpha byte of each pixel, the mask value of the
// mask pixel at (mx, my) + (i, j) (0 where the mask image has no pixel),
// scaled by the alpha of the clip pixel at (cx, cy) + (i, j) when there is a
// clip image (0 where it has no pixel). False when the whole tile is closed.
bool FillGateTile(const IplImageExt* mask, int mask_level, int64_t mx, int64_t my,
                  const IplImageExt* clip, int64_t cx, int64_t cy, int w, int h,
                  std::vector<uint8_t>* gate) {
  gate->resize(static_cast<size_t>(w) * h * 4);
  bool open = false;
  for (int j = 0; j < h; ++j) {
    uint8_t* row = gate->data() + static_cast<size_t>(j) * w * 4;
    ForEachRowSpan(mask, mx, my + j, w, [&](int offset, const uint8_t* m, int length) {
      if (m == nullptr) {
        std::memset(row + 4 * offset, 0, static_cast<size_t>(length) * 4);
      } else if (MaskValueRow(m, mask_level, row + 4 * offset, length)) {
        open = true;
      }
    });
    if (clip == nullptr) continue;
    ForEachRowSpan(clip, cx, cy + j, w, [&](int offset, const uint8_t* c, int length) {
      for (int i = 0; i < length; ++i) {
        uint8_t& g = row[4 * (offset + i) + kA];
        g = c != nullptr ? static_cast<uint8_t>(Div255(g * c[4 * i + kA])) : 0;
      }
    });
  }
  if (clip != nullptr && open) {
    open = false;
    for (size_t k = kA; k < gate->size() && !open; k += 4) open = (*gate)[k] != 0;
  }
  return open;
}

// Cuts a w x h rectangle into tiles of at most 128 by 128 and calls
// f(tile x, tile y, w, h) for each.
template <class F>
void ForEachTile(int w, int h, F&& f) {
  for (int ty = 0; ty < h; ty += TSK_BLOCK_SIZE) {
    for (int tx = 0; tx < w; tx += TSK_BLOCK_SIZE) {
      f(tx, ty, std::min(TSK_BLOCK_SIZE, w - tx), std::min(TSK_BLOCK_SIZE, h - ty));
    }
  }
}

// Cuts a span of `length` pixels into runs that each lie inside one block of
// every image whose block phase at the span's start is given: f(offset, run).
template <size_t N, class F>
void ForEachCommonRun(const std::array<int, N>& phases, int length, F&& f) {
  for (int offset = 0; offset < length;) {
    int run = length - offset;
    for (int p : phases) run = std::min(run, TSK_BLOCK_SIZE - ((p + offset) & TSK_BLOCK_MASK));
    f(offset, run);
    offset += run;
  }
}

// Lays the w x h rectangle of `src` at (sx, sy) through the mask image's
// rectangle at (mx, my), one masked row call per row and block run
// (MaskedRows.h); the rectangle lies inside both images. The destination is reached through
// dst_at(s, t) -> {address of its pixel (s, t) of the rectangle, row step},
// which must not cross a block boundary of the phases dst_phase_x/y give.
// Where the source or the mask has no block nothing is laid.
template <class DstAt>
void MaskedWalk(MaskedBltRowFn row, int level, int mask_level, int w, int h, int dst_phase_x,
                int dst_phase_y, DstAt&& dst_at, const IplImageExt* src, int sx, int sy,
                const IplImageExt* mask, int mx, int my) {
  const std::array<int, 3> phase_y = {dst_phase_y, BlockPhase(sy, src->y0), BlockPhase(my, mask->y0)};
  const std::array<int, 3> phase_x = {dst_phase_x, BlockPhase(sx, src->x0), BlockPhase(mx, mask->x0)};
  ForEachCommonRun(phase_y, h, [&](int t, int run_h) {
    const int src_y = sy + t, mask_y = my + t;
    ForEachCommonRun(phase_x, w, [&](int s, int run_w) {
      const int src_x = sx + s, mask_x = mx + s;
      const PlainRows p =
          BlockRows(src->GetBlock(BlockIndex(src_x, src->x0), BlockIndex(src_y, src->y0)));
      const PlainRows m =
          BlockRows(mask->GetBlock(BlockIndex(mask_x, mask->x0), BlockIndex(mask_y, mask->y0)));
      if (!p || !m) return;
      auto [d, d_step] = dst_at(s, t);
      const uint8_t* pp = p.At(BlockPhase(src_x, src->x0), BlockPhase(src_y, src->y0));
      const uint8_t* mm = m.At(BlockPhase(mask_x, mask->x0), BlockPhase(mask_y, mask->y0));
      for (int r = 0; r < run_h; ++r) {
        row(level, mask_level, d, pp, mm, run_w);
        d += d_step;
        pp += p.step;
        mm += m.step;
      }
    });
  });
}

// Whether any pixel of the mask image's w x h rectangle at (x, y) (inside
// the image) has a mask value above 0; stops at the first.
bool MaskOpensAny(const IplImageExt* mask, int mask_level, int x, int y, int w, int h) {
  bool open = false;
  ForEachCommonRun(std::array<int, 1>{BlockPhase(y, mask->y0)}, h, [&](int t, int run_h) {
    ForEachCommonRun(std::array<int, 1>{BlockPhase(x, mask->x0)}, w, [&](int s, int run_w) {
      if (open) return;
      const PlainRows m = BlockRows(mask->GetBlock(BlockIndex(x + s, mask->x0), BlockIndex(y + t, mask->y0)));
      if (!m) return;
      const uint8_t* row = m.At(BlockPhase(x + s, mask->x0), BlockPhase(y + t, mask->y0));
      for (int r = 0; r < run_h && !open; ++r, row += m.step) {
        for (int i = 0; i < run_w; ++i) {
          if (row[4 * i + kA] != 0 && MaskValue(row + 4 * i, mask_level) != 0) {
            open = true;
            break;
          }
        }
      }
    });
  });
  return open;
}

// Whether every block of `img` under the w x h rectangle at (x, y) exists.
bool HasEveryBlock(const IplImageExt& img, int x, int y, int w, int h) {
  for (int by = BlockIndex(y, img.y0); by <= BlockIndex(y + h - 1, img.y0); ++by) {
    for (int bx = BlockIndex(x, img.x0); bx <= BlockIndex(x + w - 1, img.x0); ++bx) {
      if (img.GetBlock(bx, by) == nullptr) return false;
    }
  }
  return true;
}

// A layer keeps a blend code the compositing does not know (a Photoshop
// mode read from a file, so that a save writes it back) and is drawn as
// "norm": hiding it would be worse. The load that brought the code in
// warned once; composing says nothing.
const LayerModeRows* FindRowsOrNormal(unsigned int fourcc) {
  const LayerModeRows* rows = FindLayerModeRows(fourcc);
  return rows != nullptr ? rows : FindLayerModeRows(SYNTH_FOURCC_NORM);
}
MaskedBltRowFn FindMaskedRowOrNormal(unsigned int fourcc) {
  const MaskedBltRowFn row = FindMaskedBltRow(fourcc);
  return row != nullptr ? row : FindMaskedBltRow(SYNTH_FOURCC_NORM);
}

bool IsLayerImage(const IplImageExt* img) { return img != nullptr && img->GetChannels() == 4; }

bool PlainDestinationUsable(const cv::Mat* dst, const IplImageExt* src) {
  if (dst != nullptr && dst->type() == CV_8UC4 && IsLayerImage(src)) return true;
  OutputError::PushLog(LOG_LEVEL_2, kBadImage);
  return false;
}

bool TiledImagesUsable(const IplImageExt* dst, const IplImageExt* src, const IplImageExt* clip) {
  if (IsLayerImage(dst) && (src == nullptr || IsLayerImage(src)) &&
      (clip == nullptr || IsLayerImage(clip))) {
    return true;
  }
  OutputError::PushLog(LOG_LEVEL_2, kBadImage);
  return false;
}

}  // namespace

void BltSynthMasked(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy, int width,
                    int height, const IplImageExt* src, int sx, int sy, const IplImageExt* clip,
                    int cx, int cy, const LayerMask& mask) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (rows == nullptr || src == nullptr || !TiledImagesUsable(dst, src, clip) ||
      !IsLayerImage(mask.image)) {
    return;
  }
  // Nothing shows outside the mask image: cut the rectangle to it first.
  int mx = mask.x, my = mask.y;
  if (!AxisClip::Clip({&dx, &sx, &mx}, {dst->GetWidth(), src->GetWidth(), mask.image->GetWidth()},
                      &width, &cx) ||
      !AxisClip::Clip({&dy, &sy, &my}, {dst->GetHeight(), src->GetHeight(), mask.image->GetHeight()},
                      &height, &cy)) {
    return;
  }
  const int level = OpacityLevel(opacity), mask_level = OpacityLevel(mask.opacity);
  const MaskedBltRowFn masked_row = FindMaskedRowOrNormal(fourcc);
  std::vector<uint8_t> gate;
  ForEachTile(width, height, [&](int tx, int ty, int tw, int th) {
    const int x = dx + tx, y = dy + ty;
    // A tile the mask (and clip) leave closed gains no destination blocks;
    // one they open gains them where the source and the mask have blocks
    // (nothing is laid elsewhere). Without a clip the source is laid
    // through the masked rows, otherwise through a gate tile.
    if (clip == nullptr) {
      if (!HasEveryBlock(*dst, x, y, tw, th) &&
          !MaskOpensAny(mask.image, mask_level, mx + tx, my + ty, tw, th)) {
        return;
      }
      MaskedWalk(masked_row, level, mask_level, tw, th, BlockPhase(x, dst->x0), BlockPhase(y, dst->y0),
                 [&](int s, int t) {
                   cv::Mat* block = DestinationBlock(dst, x + s, y + t);
                   return std::pair{block->data + BlockPhase(x + s, dst->x0) * 4 +
                                        static_cast<size_t>(BlockPhase(y + t, dst->y0)) * block->step[0],
                                    block->step[0]};
                 },
                 src, sx + tx, sy + ty, mask.image, mx + tx, my + ty);
      return;
    }
    if (!FillGateTile(mask.image, mask_level, int64_t{mx} + tx, int64_t{my} + ty, clip,
                      int64_t{cx} + tx, int64_t{cy} + ty, tw, th, &gate)) {
      return;
    }
    const PlainRows gate_rows{gate.data(), static_cast<size_t>(tw) * 4, tw, th, 4};
    BltSynthWalk(rows->blt, level, dst, x, y, tw, th, src, sx + tx, sy + ty, gate_rows, 0, 0);
  });
}

void BltSynthMasked(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int width,
                    int height, const IplImageExt* src, int sx, int sy, const LayerMask& mask) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (rows == nullptr || src == nullptr || !PlainDestinationUsable(dst, src) ||
      !IsLayerImage(mask.image)) {
    return;
  }
  int mx = mask.x, my = mask.y;
  if (!AxisClip::Clip({&dx, &sx, &mx}, {dst->cols, src->GetWidth(), mask.image->GetWidth()}, &width) ||
      !AxisClip::Clip({&dy, &sy, &my}, {dst->rows, src->GetHeight(), mask.image->GetHeight()},
                      &height)) {
    return;
  }
  const PlainRows plain = RowsOf(dst);
  MaskedWalk(FindMaskedRowOrNormal(fourcc),
             OpacityLevel(opacity), OpacityLevel(mask.opacity), width, height, 0, 0,
             [&](int s, int t) { return std::pair{plain.At(dx + s, dy + t), plain.step}; }, src, sx, sy,
             mask.image, mx, my);
}

}  // namespace cx::compositing

using namespace cx::compositing;

void LayerSynthesizerMG::BltSynth(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy,
                                  int width, int height, const IplImageExt* src, int sx, int sy) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (rows == nullptr || src == nullptr || !PlainDestinationUsable(dst, src)) return;
  BltSynthPlainWalk(rows->blt, OpacityLevel(opacity), RowsOf(dst), dx, dy, width, height, src, sx,
                    sy, {}, 0, 0);
}

void LayerSynthesizerMG::BltSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx,
                                  int dy, int width, int height, const IplImageExt* src, int sx,
                                  int sy, const IplImageExt* clip, int cx, int cy) {
  const LayerModeRows* rows = FindRowsOrNormal(fourcc);
  if (rows == nullptr || !TiledImagesUsable(dst, src, clip)) return;
  BltSynthClipWalk(rows->blt, OpacityLevel(opacity), dst, dx, dy, width, height, src, sx, sy, clip,
                   cx, cy);
}
