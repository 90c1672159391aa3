#pragma once
// Walks a rectangle shared by several block-tiled images (each with its own
// start) in pieces that stay inside one 128 x 128 block of every image.
//
// The rectangle is first cut to every image's extent: a negative start moves
// every start forward and shortens the run, a run past an image's far edge is
// shortened. The callback receives the piece's offset (i, j) inside the
// rectangle and its size.

#include <algorithm>
#include <initializer_list>

#include "tesselkit/IplImageExt.h"

namespace document_detail {

struct TileStart {
  const IplImageExt* img;
  int x;
  int y;
};

// Cuts (w, h) and moves the starts; false when nothing is left.
template <size_t N>
bool ClipToImages(TileStart (&s)[N], int& w, int& h) {
  for (auto& t : s) {
    if (t.x < 0) {
      const int d = -t.x;
      for (auto& u : s) u.x += d;
      w -= d;
    }
    if (t.y < 0) {
      const int d = -t.y;
      for (auto& u : s) u.y += d;
      h -= d;
    }
  }
  for (auto& t : s) {
    w = std::min(w, t.img->GetWidth() - t.x);
    h = std::min(h, t.img->GetHeight() - t.y);
  }
  return w > 0 && h > 0;
}

template <size_t N, class Fn>
void ForEachPiece(const TileStart (&s)[N], int w, int h, Fn&& fn) {
  for (int j = 0; j < h;) {
    int ph = h - j;
    for (auto& t : s) ph = std::min(ph, TSK_BLOCK_SIZE - ((t.y + j + t.img->y0) & TSK_BLOCK_MASK));
    for (int i = 0; i < w;) {
      int pw = w - i;
      for (auto& t : s) pw = std::min(pw, TSK_BLOCK_SIZE - ((t.x + i + t.img->x0) & TSK_BLOCK_MASK));
      fn(i, j, pw, ph);
      i += pw;
    }
    j += ph;
  }
}

// Pointer to pixel (x, y) inside its block (which must hold it).
inline uint8_t* PixelIn(cv::Mat* blk, const IplImageExt* img, int x, int y) {
  return blk->data + ((y + img->y0) & TSK_BLOCK_MASK) * blk->step[0] +
         ((x + img->x0) & TSK_BLOCK_MASK) * img->GetChannels();
}
inline const uint8_t* PixelIn(const cv::Mat* blk, const IplImageExt* img, int x, int y) {
  return blk->data + ((y + img->y0) & TSK_BLOCK_MASK) * blk->step[0] +
         ((x + img->x0) & TSK_BLOCK_MASK) * img->GetChannels();
}

}  // namespace document_detail
