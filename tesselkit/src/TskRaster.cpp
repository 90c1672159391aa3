// Helpers on plain images.
#include "tesselkit/TskRaster.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "TileWalk.h"

using tesselkit_detail::Clip;

namespace {

bool IsColour(const cv::Mat* img) { return img && (img->type() == CV_8UC3 || img->type() == CV_8UC4); }

// Writes colour c into n pixels of ch (3 or 4) bytes.
void FillPixels(uint8_t* d, int n, int ch, TskPixel32 c) {
  // Four-channel pixels take the whole colour including alpha; three-channel ones drop the alpha.
  if (ch == 4) {
    std::fill(reinterpret_cast<uint32_t*>(d), reinterpret_cast<uint32_t*>(d) + n, c.value);
    return;
  }
  for (int i = 0; i < n; ++i) {
    d[i * 3] = c.b;
    d[i * 3 + 1] = c.g;
    d[i * 3 + 2] = c.r;
  }
}

// Takes half-open bounds that may reach outside the image and cuts them to it; when t is not below
// b no row is written.
void FillRect(cv::Mat* img, int64_t l, int64_t t, int64_t r, int64_t b, TskPixel32 c) {
  l = std::max<int64_t>(l, 0), t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, img->cols), b = std::min<int64_t>(b, img->rows);
  for (int64_t y = t; y < b; ++y)
    FillPixels(img->ptr<uint8_t>(static_cast<int>(y)) + l * img->channels(), static_cast<int>(r - l),
               img->channels(), c);
}

// Pixels l .. r - 1 of a checkerboard row of the given parity (the parity of
// its cell row) into row: runs of one cell's width share a colour.
void FillCheckerRow(uint8_t* row, int64_t l, int64_t r, int ch, TskPixel32 c1, TskPixel32 c2, int64_t cell,
                    int parity) {
  if (r <= l) return;
  // With cell 8, l = 5, r = 20 and parity 0, first is 0 and the runs are 5..7 in c1, 8..15 in c2
  // and 16..19 in c1. Only the first and last runs can be shorter than a cell.
  const int64_t first = l / cell;
  bool odd = ((first + parity) & 1) != 0;
  for (int64_t x = l, end = std::min(r, (first + 1) * cell); x < r; x = end, end = std::min(r, end + cell)) {
    FillPixels(row + (x - l) * ch, static_cast<int>(end - x), ch, odd ? c2 : c1);
    odd = !odd;
  }
}

}  // namespace

// Returns false only for unusable arguments; a rectangle that is empty or clipped away entirely
// counts as success. Both images must have the same type, as bytes are copied without conversion.
bool BltCopy(cv::Mat* dst, int dx, int dy, int w, int h, const cv::Mat* src, int sx, int sy, const cv::Mat* mask,
             int mx, int my) {
  if (dst == nullptr || src == nullptr || dst->type() != src->type() || dst->depth() != CV_8U) return false;
  if (mask && mask->type() != CV_8UC1) return false;
  if (w <= 0 || h <= 0) return true;
  Clip c(w, h);
  c.To(dx, dy, dst->cols, dst->rows);
  c.To(sx, sy, src->cols, src->rows);
  if (mask) c.To(mx, my, mask->cols, mask->rows);
  if (c.Empty()) return true;
  // The test compares the whole underlying buffers, so two views of one buffer are staged even if
  // their rectangles do not touch. The clone has memory of its own, so the nested call does not
  // come back here.
  if (dst->datastart < src->dataend && src->datastart < dst->dataend) {
    // Source and target share memory: read the source first.
    const cv::Mat staged = (*src)(cv::Rect(c.X(sx), c.Y(sy), c.W(), c.H())).clone();
    return BltCopy(dst, c.X(dx), c.Y(dy), c.W(), c.H(), &staged, 0, 0, mask, c.X(mx), c.Y(my));
  }
  const size_t ps = dst->elemSize();
  for (int r = 0; r < c.H(); ++r) {
    uint8_t* d = dst->ptr<uint8_t>(c.Y(dy) + r) + c.X(dx) * ps;
    const uint8_t* s = src->ptr<uint8_t>(c.Y(sy) + r) + c.X(sx) * ps;
    if (!mask) {
      std::memmove(d, s, c.W() * ps);
      continue;
    }
    const uint8_t* m = mask->ptr<uint8_t>(c.Y(my) + r) + c.X(mx);
    for (int i = 0; i < c.W(); ++i)
      if (m[i]) std::memmove(d + i * ps, s + i * ps, ps);
  }
  return true;
}

// Only adds the one-channel check; clipping and the handling of shared memory come from BltCopy.
bool BltMaskToMask(cv::Mat* dst, int dx, int dy, int w, int h, const cv::Mat* src, int sx, int sy) {
  if (dst == nullptr || src == nullptr || dst->type() != CV_8UC1 || src->type() != CV_8UC1) return false;
  return BltCopy(dst, dx, dy, w, h, src, sx, sy);
}

// Produces one row of the pattern without an image; out must have room for n * 4 bytes. The cells
// are counted from coordinate 0, not from x, so rows fetched in separate pieces join up.
void CheckerPatternRow(const CheckerPattern& p, int64_t x, int64_t y, int n, uint8_t* out) {
  if (p.cell <= 0 || n <= 0) return;
  FillCheckerRow(out, x, x + n, 4, p.c1, p.c2, p.cell, static_cast<int>((y / p.cell) & 1));
}

// A null rect means the whole image. The cells are anchored at the image's corner, so painting a
// smaller rectangle again gives the same pattern there.
void CheckerImageRect(cv::Mat* img, TskPixel32 c1, TskPixel32 c2, int cell, const RECT* rect) {
  if (!IsColour(img) || cell <= 0) return;
  int64_t l = 0, t = 0, r = img->cols, b = img->rows;
  if (rect) {
    l = std::max<int64_t>(l, rect->left), t = std::max<int64_t>(t, rect->top);
    r = std::min<int64_t>(r, rect->right), b = std::min<int64_t>(b, rect->bottom);
  }
  if (r <= l || b <= t) return;
  // A row's colours depend only on whether its cell row is even or odd: lay
  // both rows once, then copy one of them into each row of the rectangle.
  const int ch = img->channels();
  const size_t row_bytes = static_cast<size_t>(r - l) * ch;
  std::vector<uint8_t> rows(2 * row_bytes);
  for (int parity = 0; parity < 2; ++parity) {
    FillCheckerRow(rows.data() + parity * row_bytes, l, r, ch, c1, c2, cell, parity);
  }
  for (int64_t y = t; y < b; ++y) {
    // With cell 8, row 20 lies in cell row 2, which is even, and so takes the first prepared row.
    std::memcpy(img->ptr<uint8_t>(static_cast<int>(y)) + l * ch, rows.data() + ((y / cell) & 1) * row_bytes,
                row_bytes);
  }
}

// Draws a frame inside the image's edges. The side strips leave out the rows of the top and bottom
// ones: in a 10 x 6 image with thickness 2 they cover rows 2 and 3. A thickness over half the
// height leaves them no rows, as the first two strips already cover everything.
void AddRectToImage(cv::Mat* img, int thickness, TskPixel32 colour) {
  if (!IsColour(img) || thickness <= 0) return;
  const int64_t w = img->cols, h = img->rows, t = thickness;
  FillRect(img, 0, 0, w, t, colour);
  FillRect(img, 0, h - t, w, h, colour);
  FillRect(img, 0, t, t, h - t, colour);
  FillRect(img, w - t, t, w, h - t, colour);
}

// Finds the smallest rectangle holding all non-zero pixels, with exclusive right and bottom. The
// output is set to an empty rectangle before the checks, so out must not be null and is defined
// even when false is returned.
bool tskGetMaskRect(const cv::Mat* mask, RECT* out) {
  *out = RECT{0, 0, 0, 0};
  if (mask == nullptr || mask->type() != CV_8UC1) return false;
  // Starting values are reversed so that the first row found replaces them all; r still at -1
  // afterwards means no pixel was set.
  int l = mask->cols, t = mask->rows, r = -1, b = -1;
  for (int y = 0; y < mask->rows; ++y) {
    const uint8_t* row = mask->ptr<uint8_t>(y);
    int first = -1, last = -1;
    for (int x = 0; x < mask->cols; ++x)
      if (row[x]) {
        first = x;
        break;
      }
    if (first < 0) continue;
    // This scan from the right ends at first at the latest, since that pixel is known to be
    // non-zero.
    for (int x = mask->cols - 1; x >= first; --x)
      if (row[x]) {
        last = x;
        break;
      }
    l = std::min(l, first), r = std::max(r, last);
    t = std::min(t, y), b = y;
  }
  if (r < 0) return false;
  *out = RECT{l, t, r + 1, b + 1};
  return true;
}

bool tskCvtColor(const cv::Mat* src, cv::Mat* dst, int code) {
  if (src == nullptr || dst == nullptr || code != TSK_CVT_BGR2BGRA || src->type() != CV_8UC3) return false;
  // Creating the four-channel target in the same Mat would release the source pixels before they
  // are read.
  if (src == dst) return false;
  dst->create(src->rows, src->cols, CV_8UC4);
  for (int y = 0; y < src->rows; ++y) {
    const uint8_t* s = src->ptr<uint8_t>(y);
    uint8_t* d = dst->ptr<uint8_t>(y);
    for (int x = 0; x < src->cols; ++x) {
      d[x * 4] = s[x * 3];
      d[x * 4 + 1] = s[x * 3 + 1];
      d[x * 4 + 2] = s[x * 3 + 2];
      d[x * 4 + 3] = 255;
    }
  }
  return true;
}

// Three-channel images report alpha 255. On failure out is left untouched.
bool GetPixelFromBGRA(const cv::Mat* img, int x, int y, TskPixel32* out) {
  if (!IsColour(img) || x < 0 || y < 0 || x >= img->cols || y >= img->rows) return false;
  const uint8_t* p = img->ptr<uint8_t>(y) + static_cast<size_t>(x) * img->channels();
  *out = tskPixel32(p[0], p[1], p[2], img->channels() == 4 ? p[3] : 255);
  return true;
}

// Positions outside the image are ignored, and a four-channel pixel keeps its alpha byte.
void SetPixelToBGR(cv::Mat* img, int x, int y, TskPixel32 px) {
  if (!IsColour(img) || x < 0 || y < 0 || x >= img->cols || y >= img->rows) return;
  uint8_t* p = img->ptr<uint8_t>(y) + static_cast<size_t>(x) * img->channels();
  p[0] = px.b, p[1] = px.g, p[2] = px.r;
}
