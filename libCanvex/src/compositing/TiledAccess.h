#pragma once
// Shared pieces of the block walks: clipping of starts and sizes, cutting a
// span along the 128-pixel block grid, row addresses inside blocks and plain
// images, and the walks over destination, under/over and gate blocks. The
// walks compute row pointers once per run or piece and then only advance them
// by the row step. Everything is inline: the kernels' loops stay as tight.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include <opencv2/core.hpp>

#include "tesselkit/IplImageExt.h"

namespace cx::compositing {

// Rows of a plain 8-bit image or of one block, seen from its pixel (0, 0).
struct PlainRows {
  uint8_t* data = nullptr;
  size_t step = 0;
  int width = 0;
  int height = 0;
  int channels = 0;

  explicit operator bool() const { return data != nullptr; }
  uint8_t* At(int x, int y) const {
    return data + static_cast<size_t>(y) * step + static_cast<size_t>(x) * channels;
  }
};

inline PlainRows RowsOf(const cv::Mat* m) {
  if (m == nullptr || m->data == nullptr) return {};
  return {m->data, m->step[0], m->cols, m->rows, m->channels()};
}

inline PlainRows BlockRows(const cv::Mat* block) {
  if (block == nullptr) return {};
  return {block->data, block->step[0], TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, block->channels()};
}

// One axis of a rectangle over several images. Negative starts move every
// start up by the same amount and shorten the length, so all images stay
// registered on the same pixel; then the length is cut to each image's extent
// from its start. Done in 64 bits: callers may pass any int.
struct AxisClip {
  // starts[i] are clipped against extents[i]; `follow` (may be null) moves
  // with them without being clipped itself.
  static bool Clip(std::initializer_list<int*> starts, std::initializer_list<int> extents,
                   int* length, int* follow = nullptr) {
    int64_t lowest = 0;
    for (int* s : starts) lowest = std::min<int64_t>(lowest, *s);
    int64_t len = static_cast<int64_t>(*length) + lowest;  // lowest <= 0
    auto e = extents.begin();
    for (int* s : starts) {
      const int64_t start = static_cast<int64_t>(*s) - lowest;
      len = std::min<int64_t>(len, static_cast<int64_t>(*e++) - start);
    }
    if (len <= 0) return false;
    for (int* s : starts) *s = static_cast<int>(static_cast<int64_t>(*s) - lowest);
    if (follow != nullptr) *follow = static_cast<int>(static_cast<int64_t>(*follow) - lowest);
    *length = static_cast<int>(len);
    return true;
  }
};

// Cuts a span of `length` pixels that starts at in-block position `phase`
// into runs that each lie inside one block: f(index, offset, in_block, run).
template <class F>
void ForEachBlockSpan(int phase, int length, F&& f) {
  int index = 0;
  int in_block = phase;
  for (int offset = 0; offset < length; ++index) {
    const int run = std::min(TSK_BLOCK_SIZE - in_block, length - offset);
    f(index, offset, in_block, run);
    offset += run;
    in_block = 0;
  }
}

inline int BlockPhase(int pos, int origin) { return (pos + origin) & TSK_BLOCK_MASK; }
inline int BlockIndex(int pos, int origin) { return (pos + origin) >> TSK_BLOCK_SHIFT; }

// The destination block holding pixel (x, y), created zero-filled when absent.
inline cv::Mat* DestinationBlock(IplImageExt* dst, int x, int y) {
  cv::Mat* block = dst->GetBlockImgFromPos(x, y);
  if (block == nullptr) block = dst->CreateBlockFromPos(x, y);
  return block;
}

// Cuts a w x h run at (x, y) of a tiled destination of kChannels bytes a
// pixel into pieces that each lie inside one destination block (created
// zero-filled when absent): f(d, d_step, s, t, piece, band) with d the
// address of pixel (x + s, y + t) and d_step the block's row step. The run
// must lie inside the destination's extent.
template <int kChannels, class F>
inline void ForEachDestinationPiece(IplImageExt* dst, int x, int y, int w, int h, F&& f) {
  for (int t = 0; t < h;) {
    const int yy = y + t;
    const int band = std::min(TSK_BLOCK_SIZE - BlockPhase(yy, dst->y0), h - t);
    for (int s = 0; s < w;) {
      const int xx = x + s;
      const int piece = std::min(TSK_BLOCK_SIZE - BlockPhase(xx, dst->x0), w - s);
      cv::Mat* block = DestinationBlock(dst, xx, yy);
      if (block == nullptr) return;  // outside the extent: cannot happen after clipping
      uint8_t* d = block->data + BlockPhase(xx, dst->x0) * kChannels +
                   static_cast<size_t>(BlockPhase(yy, dst->y0)) * block->step[0];
      f(d, block->step[0], s, t, piece, band);
      s += piece;
    }
    t += band;
  }
}

// Walks an under and an over image, already clipped to a w x h rectangle at
// (ux, uy) and (ox, oy), by the over image's blocks: f(u, o, s, t, in_x, in_y,
// run_w, run_h) for each run inside one block where at least one of the two
// blocks exists (the other is then empty); (in_x, in_y) is the run's start
// inside the blocks.
template <class F>
inline void ForEachUnderOverBlock(const IplImageExt* under, int ux, int uy,
                                  const IplImageExt* over, int ox, int oy, int w, int h, F&& f) {
  const int ubx = BlockIndex(ux, under->x0), uby = BlockIndex(uy, under->y0);
  const int obx = BlockIndex(ox, over->x0), oby = BlockIndex(oy, over->y0);
  ForEachBlockSpan(BlockPhase(oy, over->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(ox, over->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows u = BlockRows(under->GetBlock(ubx + j, uby + i));
      const PlainRows o = BlockRows(over->GetBlock(obx + j, oby + i));
      if (!u && !o) return;
      f(u, o, s, t, in_x, in_y, run_w, run_h);
    });
  });
}

// Walks the existing blocks of a tiled gate (a clip or a mask whose blocks
// choose where anything is drawn) under a w x h rectangle that starts at
// (gx, gy) in the gate. The same rectangle starts at xs[k], ys[k] in the other
// images: a negative gate start moves them all by the same amount, and the
// rectangle is cut to the gate's extent (not to theirs: what f runs
// clips the rest). f(block, in_x, in_y, run_w, run_h, px, py): the run's start
// inside the gate block and its starts px[k], py[k] in the other images.
template <size_t N, class F>
inline void ForEachGateBlock(const IplImageExt* gate, int gx, int gy, int w, int h,
                             const std::array<int, N>& xs, const std::array<int, N>& ys, F&& f) {
  const int64_t shift_x = gx < 0 ? -static_cast<int64_t>(gx) : 0;
  const int64_t shift_y = gy < 0 ? -static_cast<int64_t>(gy) : 0;
  const int64_t ggx = gx + shift_x, ggy = gy + shift_y;
  const int64_t ww = std::min<int64_t>(static_cast<int64_t>(w) - shift_x, gate->GetWidth() - ggx);
  const int64_t hh = std::min<int64_t>(static_cast<int64_t>(h) - shift_y, gate->GetHeight() - ggy);
  if (ww <= 0 || hh <= 0) return;
  std::array<int64_t, N> sx, sy;
  for (size_t k = 0; k < N; ++k) {
    sx[k] = xs[k] + shift_x;
    sy[k] = ys[k] + shift_y;
  }
  // Starts far outside every image would not fit an int: nothing to draw then.
  for (const auto* starts : {&sx, &sy}) {
    for (int64_t v : *starts) {
      if (v > INT32_MAX || v < INT32_MIN) return;
    }
  }
  const int gate_x = static_cast<int>(ggx), gate_y = static_cast<int>(ggy);
  const int gbx = BlockIndex(gate_x, gate->x0), gby = BlockIndex(gate_y, gate->y0);
  ForEachBlockSpan(BlockPhase(gate_y, gate->y0), static_cast<int>(hh),
                   [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(gate_x, gate->x0), static_cast<int>(ww),
                     [&](int j, int s, int in_x, int run_w) {
      const cv::Mat* block = gate->GetBlock(gbx + j, gby + i);
      if (block == nullptr) return;
      std::array<int, N> px, py;
      for (size_t k = 0; k < N; ++k) {
        px[k] = static_cast<int>(sx[k] + s);
        py[k] = static_cast<int>(sy[k] + t);
      }
      f(block, in_x, in_y, run_w, run_h, px, py);
    });
  });
}

// Calls f(offset, px, length) for the pixels x .. x + w - 1 of row y of a
// tiled image, in spans that each lie inside one block; px points at the
// span's first pixel, or is null where the image has no pixels there (outside
// its extent or without a block).
template <class F>
inline void ForEachRowSpan(const IplImageExt* img, int64_t x, int64_t y, int w, F&& f) {
  const int64_t width = img->GetWidth(), height = img->GetHeight();
  if (y < 0 || y >= height) {
    if (w > 0) f(0, static_cast<const uint8_t*>(nullptr), w);
    return;
  }
  const int yy = static_cast<int>(y);
  for (int offset = 0; offset < w;) {
    const int64_t pos = x + offset;
    int64_t length = w - offset;
    const uint8_t* px = nullptr;
    if (pos < 0) {
      length = std::min<int64_t>(length, -pos);
    } else if (pos < width) {
      const int p = static_cast<int>(pos);
      const int phase = BlockPhase(p, img->x0);
      length = std::min<int64_t>({length, TSK_BLOCK_SIZE - phase, width - pos});
      const cv::Mat* block = img->GetBlock(BlockIndex(p, img->x0), BlockIndex(yy, img->y0));
      if (block != nullptr) {
        px = block->data + static_cast<size_t>(phase) * block->channels() +
             static_cast<size_t>(BlockPhase(yy, img->y0)) * block->step[0];
      }
    }
    f(offset, px, static_cast<int>(length));
    offset += static_cast<int>(length);
  }
}

}  // namespace cx::compositing
