#include "SoftHazeBlur.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "PremultiplyRows.h"

namespace softhaze {

namespace {

constexpr int kBandAlign = 128;

void GaussianOf(const cv::Mat& src, cv::Mat& dst, int k) {
  cv::GaussianBlur(src, dst, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
}

// Rows per band: a multiple of the block height, tall enough that the kernel
// margin blurred twice (above and below each band) stays a small share.
int BandRowsOf(int k) {
  const int margin = (k - 1) / 2;
  const int want = std::max(kBandAlign, 8 * margin);
  return (want + kBandAlign - 1) / kBandAlign * kBandAlign;
}

}  // namespace

void PremultipliedBlur::SetSource(const cv::Mat& src, int band_phase) {
  CV_Assert(src.type() == CV_8UC4);
  source_ = src;
  phase_ = ((band_phase % kBandAlign) + kBandAlign) % kBandAlign;
  weighted_.create(src.size(), CV_32FC4);
  cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) PremultiplyRow(src.ptr<uint8_t>(y), weighted_.ptr<float>(y), src.cols);
  });
}

void PremultipliedBlur::Release() {
  source_.release();
  weighted_.release();
}

void PremultipliedBlur::Blur(cv::Mat& dst, int radius, const cv::Mat* mask, const BandDone& done) {
  CV_Assert(!source_.empty());
  const int k = ApertureOf(radius < 1 ? 1 : radius);
  dst.create(source_.size(), CV_8UC4);
  const int rows_per_band = BandRowsOf(k);
  // Band b covers rows [first + b * rows_per_band, ...) cut to the image,
  // where first (<= 0) puts the borders on the block grid.
  const int first = -phase_;
  const int bands = (source_.rows - first + rows_per_band - 1) / rows_per_band;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    cv::Mat blurred;  // one band of the float blur, reused across this worker's bands
    for (int b = range.start; b < range.end; ++b) {
      const int y0 = std::max(0, first + b * rows_per_band);
      const int y1 = std::min(source_.rows, first + (b + 1) * rows_per_band);
      if (y0 >= y1) continue;
      cv::Rect area(0, y0, source_.cols, y1 - y0);
      if (mask) {
        const cv::Rect inside = cv::boundingRect((*mask)(area));
        if (inside.empty()) continue;
        area = inside + area.tl();
      }
      if (k == 1) {
        source_(area).copyTo(dst(area));
      } else {
        // A view into the whole weighted image: the blur reads the real
        // pixels around it and repeats only the image's own edges.
        GaussianOf(weighted_(area), blurred, k);
        for (int y = 0; y < area.height; ++y) {
          UnpremultiplyRow(blurred.ptr<float>(y), dst.ptr<uint8_t>(area.y + y) + 4 * area.x, area.width);
        }
      }
      if (done) done(area);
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
