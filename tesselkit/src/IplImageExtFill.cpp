// Rectangle fills and whole-image tests of IplImageExt.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockStore.h"
#include "TileWalk.h"
#include "tesselkit/IplImageExt.h"

using tesselkit_detail::Block;
using tesselkit_detail::Clip;

namespace {

// An empty reference means "no mask" and is accepted. RefChannels gives 0 for a plain image that
// is not 8-bit, so such a mask is refused along with multi-channel ones.
bool MaskUsable(const TskImageRef& mask) { return mask.empty() || tesselkit_detail::RefChannels(mask) == 1; }

}  // namespace

// Scans the stored blocks under the store's lock and stops at the first non-zero byte of any
// channel. Absent blocks read as 0, so they are skipped, and an image with no present block counts
// as all zero.
bool IplImageExt::IsFillZeroMask() const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  for (const auto& b : store_->blocks) {
    if (!b->present) continue;
    // Only the part inside the extent counts.
    const int64_t bl = int64_t{b->bx} * TSK_BLOCK_SIZE, bt = int64_t{b->by} * TSK_BLOCK_SIZE;
    // Blocks lie on a fixed grid while the extent x0..x1, y0..y1 may start or end inside one, so
    // each block is cut to the overlap. A block wholly outside gives an empty row range or a count
    // of zero or less, in which AnyNonZero finds nothing.
    const int64_t l = std::max<int64_t>(x0, bl), r = std::min<int64_t>(x1, bl + TSK_BLOCK_SIZE);
    const int64_t t = std::max<int64_t>(y0, bt), btm = std::min<int64_t>(y1, bt + TSK_BLOCK_SIZE);
    for (int64_t y = t; y < btm; ++y) {
      const uint8_t* row = b->img.ptr<uint8_t>(static_cast<int>(y - bt)) + (l - bl) * channels_;
      if (tesselkit_detail::AnyNonZero(row, static_cast<int>((r - l) * channels_))) return false;
    }
  }
  return true;
}

// Clears the rectangle in blocks that are already present and creates none, since an absent block
// reads 0 anyway. Cleared blocks stay in the store, even when nothing but zeros is left in them.
void IplImageExt::RectFillZero(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0 || !IsInit()) return;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  if (c.Empty()) return;
  // Only blocks that exist hold anything to clear; walking them (not the
  // rectangle) keeps huge rectangles cheap.
  const int64_t l = int64_t{c.X(x)} + x0, r = l + c.W();
  // Rectangle positions count from the image's top left corner, blocks from the grid's origin;
  // adding x0 and y0 brings both into the same coordinates.
  const int64_t t = int64_t{c.Y(y)} + y0, btm = t + c.H();
  std::lock_guard<std::mutex> lock(store_->mutex);
  for (const auto& b : store_->blocks) {
    if (!b->present) continue;
    const int64_t bl = int64_t{b->bx} * TSK_BLOCK_SIZE, bt = int64_t{b->by} * TSK_BLOCK_SIZE;
    const int64_t cl = std::max(l, bl), cr = std::min(r, bl + TSK_BLOCK_SIZE);
    const int64_t ct = std::max(t, bt), cb = std::min(btm, bt + TSK_BLOCK_SIZE);
    // Besides saving work, this keeps a negative width from reaching memset, where the cast to
    // size_t would turn it into a huge length.
    if (cl >= cr || ct >= cb) continue;
    for (int64_t yy = ct; yy < cb; ++yy)
      std::memset(b->img.ptr<uint8_t>(static_cast<int>(yy - bt)) + (cl - bl) * channels_, 0,
                  static_cast<size_t>((cr - cl) * channels_));
  }
}

// The mask is clipped together with the target, so mask pixel (mx, my) stays paired with (x, y)
// even when the left or top part is cut off. ForEachDstStretch then creates absent blocks as
// needed, except where the mask selects nothing.
void IplImageExt::RectFillColor(int x, int y, int w, int h, const TskPixel32* colour, TskImageRef mask, int mx,
                                int my) {
  if (w <= 0 || h <= 0 || !IsInit() || colour == nullptr || !MaskUsable(mask)) return;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  tesselkit_detail::ClipToRef(c, mask, mx, my);
  if (c.Empty()) return;
  const int ch = channels_;
  uint8_t px[4];
  std::memcpy(px, colour, 4);
  const TskPixel32 col = *colour;
  tesselkit_detail::ForEachDstStretch(
      *this, *store_, c.X(x), c.Y(y), c.W(), c.H(), mask, c.X(mx), c.Y(my),
      [&](uint8_t* d, const uint8_t* m, int n, int, int) {
        // With four channels a pixel is written as one 32-bit value; with fewer, the first ch
        // bytes of the colour as it lies in memory are copied.
        if (ch == 4) {
          uint32_t* d32 = reinterpret_cast<uint32_t*>(d);
          if (!m) {
            std::fill(d32, d32 + n, col.value);
          } else {
            for (int i = 0; i < n; ++i)
              if (m[i]) d32[i] = col.value;
          }
        } else {
          for (int i = 0; i < n; ++i)
            if (!m || m[i]) std::memcpy(d + i * ch, px, ch);
        }
      });
}

// Sets the fourth byte of each selected pixel and leaves its colour bytes alone, so it applies to
// four-channel images only.
void IplImageExt::RectFillAlpha(int x, int y, int w, int h, uint8_t alpha, TskImageRef mask, int mx, int my) {
  if (w <= 0 || h <= 0 || channels_ != 4 || !MaskUsable(mask)) return;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  tesselkit_detail::ClipToRef(c, mask, mx, my);
  if (c.Empty()) return;
  tesselkit_detail::ForEachDstStretch(*this, *store_, c.X(x), c.Y(y), c.W(), c.H(), mask, c.X(mx), c.Y(my),
                                      [&](uint8_t* d, const uint8_t* m, int n, int, int) {
                                        for (int i = 0; i < n; ++i)
                                          if (!m || m[i]) d[i * 4 + 3] = alpha;
                                      });
}

// Writes value into the first byte of each selected pixel; in an image with more channels the
// other bytes keep their contents.
void IplImageExt::RectFillMask(int x, int y, int w, int h, uint8_t value, TskImageRef mask, int mx, int my) {
  if (w <= 0 || h <= 0 || !IsInit() || !MaskUsable(mask)) return;
  Clip c(w, h);
  c.To(x, y, GetWidth(), GetHeight());
  tesselkit_detail::ClipToRef(c, mask, mx, my);
  if (c.Empty()) return;
  const int ch = channels_;
  tesselkit_detail::ForEachDstStretch(*this, *store_, c.X(x), c.Y(y), c.W(), c.H(), mask, c.X(mx), c.Y(my),
                                      [&](uint8_t* d, const uint8_t* m, int n, int, int) {
                                        // Pixels are adjacent single bytes only with one channel,
                                        // so a plain memset is valid just here.
                                        if (ch == 1 && !m) {
                                          std::memset(d, value, n);
                                          return;
                                        }
                                        for (int i = 0; i < n; ++i)
                                          if (!m || m[i]) d[i * ch] = value;
                                      });
}

// Fills one horizontal run per row. For x = y = 0 and w = h = 4, row 0 has ty = -0.75 and half of
// about 1.32, so from = 1 and to = 3 and pixels 1 and 2 are set; row 1 has half of about 1.94 and
// gets all four.
void IplExtFillEllipseMask(IplImageExt* img, uint8_t value, int x, int y, int w, int h) {
  if (img == nullptr || w <= 0 || h <= 0) return;
  const double rx = w / 2.0, ry = h / 2.0;
  const double cx = x + rx, cy = y + ry;
  const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + h, img->GetHeight());
  for (int64_t py = top; py < bottom; ++py) {
    // Pixel centres (px + 0.5, py + 0.5) with ((px+.5-cx)/rx)^2 + ((py+.5-cy)/ry)^2 <= 1.
    const double ty = (py + 0.5 - cy) / ry;
    const double q = 1.0 - ty * ty;
    // A row whose centre lies outside the ellipse has no run, and the square root below needs a
    // non-negative argument.
    if (q < 0) continue;
    const double half = rx * std::sqrt(q);
    // Smallest px with px + 0.5 >= cx - half, largest with px + 0.5 <= cx + half.
    const int64_t from = static_cast<int64_t>(std::ceil(cx - half - 0.5));
    // The added 1 turns the last covered pixel into an exclusive end, matching the r - l width
    // used below.
    const int64_t to = static_cast<int64_t>(std::floor(cx + half - 0.5)) + 1;
    // The run is held to both the requested box and the image, so rounding in the doubles cannot
    // push it past either.
    const int64_t l = std::max<int64_t>(from, std::max(0, x));
    const int64_t r = std::min<int64_t>(to, std::min<int64_t>(int64_t{x} + w, img->GetWidth()));
    if (l < r) img->RectFillMask(static_cast<int>(l), static_cast<int>(py), static_cast<int>(r - l), 1, value);
  }
}
