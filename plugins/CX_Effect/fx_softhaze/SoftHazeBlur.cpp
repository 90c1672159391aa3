#include "SoftHazeBlur.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "PremultiplyRows.h"

namespace softhaze {

namespace {

constexpr int kBandAlign = 128;
// Columns per tile: the float buffers of a tile (rows x 256 x 16 bytes and
// its margin) stay in the cache from weighting to copying out.
constexpr int kTileCols = 256;

void GaussianOf(const cv::Mat& src, cv::Mat& dst, int k) {
  cv::GaussianBlur(src, dst, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
}

// Rows per band: a multiple of the block height, tall enough that the kernel
// margin blurred twice (above and below each tile) stays a small share.
int BandRowsOf(int k) {
  const int margin = (k - 1) / 2;
  const int want = std::max(kBandAlign, 8 * margin);
  return (want + kBandAlign - 1) / kBandAlign * kBandAlign;
}

// Blurs one tile of src into dst; weighted and blurred are the worker's
// buffers, kept between its tiles.
void BlurTile(const cv::Mat& src, cv::Mat& dst, const cv::Rect& tile, int k, cv::Mat& weighted, cv::Mat& blurred) {
  const int m = (k - 1) / 2;
  const cv::Rect around = cv::Rect(tile.x - m, tile.y - m, tile.width + 2 * m, tile.height + 2 * m) &
                          cv::Rect(0, 0, src.cols, src.rows);
  weighted.create(around.size(), CV_32FC4);
  for (int y = 0; y < around.height; ++y) {
    PremultiplyRow(src.ptr<uint8_t>(around.y + y) + 4 * around.x, weighted.ptr<float>(y), around.width);
  }
  // A view into the weighted margin: the blur reads the real pixels around
  // the tile, and repeats edge pixels only where the margin was cut at the
  // image's own edges, exactly as a blur of the whole image does.
  GaussianOf(weighted(tile - around.tl()), blurred, k);
  for (int y = 0; y < tile.height; ++y) {
    UnpremultiplyRow(blurred.ptr<float>(y), dst.ptr<uint8_t>(tile.y + y) + 4 * tile.x, tile.width);
  }
}

}  // namespace

namespace {

// The band grid: band b covers rows [first + b * rows, ...) cut to the
// image; first (in -127..0) puts the borders on the block grid.
struct Bands {
  int rows, first, count;
};

Bands BandsOf(const cv::Mat& src, int k, int band_phase) {
  Bands b;
  b.rows = BandRowsOf(k);
  b.first = -(((band_phase % kBandAlign) + kBandAlign) % kBandAlign);
  b.count = (src.rows - b.first + b.rows - 1) / b.rows;
  return b;
}

}  // namespace

int TileCountOf(const cv::Mat& src, int radius, int band_phase) {
  const Bands bands = BandsOf(src, ApertureOf(radius < 1 ? 1 : radius), band_phase);
  return bands.count * ((src.cols + kTileCols - 1) / kTileCols);
}

void BlurPremultiplied(const cv::Mat& src, cv::Mat& dst, int radius, const cv::Mat* mask, int band_phase,
                       const TileDone& done, const std::function<bool()>& stop) {
  CV_Assert(src.type() == CV_8UC4);
  const int k = ApertureOf(radius < 1 ? 1 : radius);
  dst.create(src.size(), CV_8UC4);
  const Bands bands = BandsOf(src, k, band_phase);
  const int rows_per_band = bands.rows, first = bands.first;
  cv::parallel_for_(cv::Range(0, bands.count), [&](const cv::Range& range) {
    cv::Mat weighted, blurred;
    for (int b = range.start; b < range.end; ++b) {
      const int y0 = std::max(0, first + b * rows_per_band);
      const int y1 = std::min(src.rows, first + (b + 1) * rows_per_band);
      for (int x0 = 0; x0 < src.cols && y0 < y1; x0 += kTileCols) {
        if (stop && stop()) return;
        cv::Rect tile(x0, y0, std::min(kTileCols, src.cols - x0), y1 - y0);
        if (mask) {
          const cv::Rect inside = cv::boundingRect((*mask)(tile));
          if (inside.empty()) continue;
          tile = inside + tile.tl();
        }
        if (k == 1) {
          src(tile).copyTo(dst(tile));
        } else {
          BlurTile(src, dst, tile, k, weighted, blurred);
        }
        if (done) done(tile);
      }
    }
  });
}

void BlurPremultipliedReference(const cv::Mat& src, cv::Mat& dst, int radius) {
  CV_Assert(src.type() == CV_8UC4);
  const int k = ApertureOf(radius < 1 ? 1 : radius);
  if (k == 1) {
    src.copyTo(dst);
    return;
  }
  cv::Mat pm(src.size(), CV_32FC4);
  for (int y = 0; y < src.rows; ++y) PremultiplyRowScalar(src.ptr<uint8_t>(y), pm.ptr<float>(y), src.cols);
  GaussianOf(pm, pm, k);
  dst.create(src.size(), CV_8UC4);
  for (int y = 0; y < src.rows; ++y) UnpremultiplyRowScalar(pm.ptr<float>(y), dst.ptr<uint8_t>(y), src.cols);
}

}  // namespace softhaze
