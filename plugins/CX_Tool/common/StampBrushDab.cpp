#include "StampBrushDab.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// trunc(v) kept inside [lo, hi]; far-away or NaN coordinates stay defined.
int TruncClamped(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

inline uint8_t BuildUp(uint8_t o, int v) {
  return static_cast<uint8_t>(255 - (((255 - o) * (255 - v)) >> 8));
}

// One run of pixels inside one block: cov and tex are indexed from the run's start.
void StampRunBGRA(uint8_t* px, const int* cov, const uint8_t* trow, int tmask, int x, int n, TskPixel32 c) {
  for (int i = 0; i < n; ++i, px += 4) {
    int v = cov[i];
    if (v == 0) continue;
    if (trow) v = ((v * trow[(x + i) & tmask]) >> 8) + 1;
    const uint8_t o = px[3];
    if (o == 0) {
      px[0] = c.b;
      px[1] = c.g;
      px[2] = c.r;
      px[3] = static_cast<uint8_t>(v);
    } else if (o == 255) {
      px[0] = c.b;
      px[1] = c.g;
      px[2] = c.r;
      px[3] = c.a;
    } else {
      px[3] = BuildUp(o, v);
    }
  }
}

void StampRunMask(uint8_t* px, const int* cov, const uint8_t* trow, int tmask, int x, int n) {
  for (int i = 0; i < n; ++i) {
    int v = cov[i];
    if (v == 0) continue;
    if (trow) v = ((v * trow[(x + i) & tmask]) >> 8) + 1;
    const uint8_t o = px[i];
    if (o == 0)
      px[i] = static_cast<uint8_t>(v);
    else if (o != 255)
      px[i] = BuildUp(o, v);
  }
}

}  // namespace

RECT StampBrushDab(CXEMBrush& brush, TskPixel32 colour, IplImageExt& img, const _CX_INPUT_DATA& sample,
                   double opacity) {
  const RECT none{0, 0, 0, 0};
  const int ch = img.GetChannels();
  if (ch != 1 && ch != 4) return none;

  _BRUSH_CTRL c;
  brush.GetBrushCtrl(&c, &sample);
  if (!(c.radius > 0.0)) return none;
  double px, py;
  brush.GetPrevDrawPt(&px, &py);
  const double ddx = c.x - px, ddy = c.y - py;
  if (c.step * c.step > ddx * ddx + ddy * ddy) return none;
  brush.SetPrevDrawPt(c.x, c.y);

  const double r = c.radius;
  const double fade = std::min((1.0 - brush.GetHardnessFraction()) * r + 1.5, r);
  const double inner = r - fade;
  const double outer = r + 1.5;
  const int alpha = CXEMBrush::AlphaToByte(c.alpha * std::clamp(opacity, 0.0, 1.0));

  const int w = img.GetWidth(), h = img.GetHeight();
  RECT rc;
  rc.left = TruncClamped(c.x - r - 2, 0, w);
  rc.top = TruncClamped(c.y - r - 2, 0, h);
  rc.right = TruncClamped(c.x + r + 2, 0, w);
  rc.bottom = TruncClamped(c.y + r + 2, 0, h);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return none;

  const cv::Mat& tex = brush.GetTexture();
  const int tmask = tex.empty() ? 0 : tex.cols - 1;
  const double outer2 = outer * outer;
  // The coverage row is reused across dabs: a stroke stamps thousands of them.
  thread_local std::vector<int> cov;
  if (cov.size() < static_cast<size_t>(rc.right - rc.left)) cov.resize(static_cast<size_t>(rc.right - rc.left));
  // The block of the previous segment: consecutive rows mostly hit the same one.
  cv::Mat* last_blk = nullptr;
  int last_bx = 0, last_by = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    const double dy = y - c.y + 0.5;
    const double rest = outer2 - dy * dy;
    if (rest <= 0.0) continue;  // the whole row lies outside the outer radius
    // Columns whose centre can lie inside the outer radius, with a pixel of
    // slack on each side; the falloff decides every pixel.
    const double half = std::sqrt(rest);
    const int x0 = TruncClamped(std::floor(c.x - 0.5 - half) - 1, rc.left, rc.right);
    const int x1 = TruncClamped(std::ceil(c.x - 0.5 + half) + 2, rc.left, rc.right);
    if (x1 <= x0) continue;
    CXEMBrush::GetBrushFalloffRow(y, x0, x1, c.x, c.y, inner, outer, alpha, cov.data());
    const uint8_t* trow = tex.empty() ? nullptr : tex.ptr<uint8_t>(y & tmask);
    const int brow = (y + img.y0) & TSK_BLOCK_MASK;
    // Block by block along the row: each segment is one run of consecutive pixels.
    for (int x = x0; x < x1;) {
      const int in_block = (x + img.x0) & TSK_BLOCK_MASK;
      const int n = std::min(x1 - x, TSK_BLOCK_SIZE - in_block);
      const int* seg = cov.data() + (x - x0);
      const int bx = (x + img.x0) >> TSK_BLOCK_SHIFT, by = (y + img.y0) >> TSK_BLOCK_SHIFT;
      cv::Mat* blk = (last_blk && bx == last_bx && by == last_by) ? last_blk : img.GetBlockImgFromPos(x, y);
      if (!blk) {
        if (std::all_of(seg, seg + n, [](int v) { return v == 0; })) {
          x += n;
          continue;
        }
        blk = img.CreateBlockFromPos(x, y);
      }
      last_blk = blk;
      last_bx = bx;
      last_by = by;
      uint8_t* p = blk->data + brow * blk->step[0] + in_block * ch;
      if (ch == 4)
        StampRunBGRA(p, seg, trow, tmask, x, n, colour);
      else
        StampRunMask(p, seg, trow, tmask, x, n);
      x += n;
    }
  }
  return rc;
}
