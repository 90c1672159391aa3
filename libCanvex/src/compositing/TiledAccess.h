#pragma once
// Shared pieces of the block walks: clipping of starts and sizes, cutting a
// span along the 128-pixel block grid, and row addresses inside blocks and
// plain images. The walks compute row pointers once per run or piece and then
// only advance them by the row step.

#include <algorithm>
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

}  // namespace cx::compositing
