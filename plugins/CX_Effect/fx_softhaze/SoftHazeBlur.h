#pragma once
// The Gaussian blur of the effect on plain 8-bit BGRA images: colours are
// weighted by alpha (so transparent pixels lend no dark fringe), pixels
// beyond the image's edges repeat its border pixels.
//
// PremultipliedBlur keeps the alpha-weighted float copy of one source image
// (made once, 16 bytes a pixel) and blurs it on request with any radius, band
// by band: each band of rows is blurred from the weighted copy (with the
// kernel's margin of real rows around it), turned back into bytes and handed
// to the caller while it is still in the cache. Bands run on OpenCV's worker
// threads; the caller's band callback may run on several threads at once,
// always for disjoint rows. One Blur at a time per object.
#include <functional>

#include <opencv2/core.hpp>

namespace softhaze {

// The aperture of a radius: 2 * radius - 1 (radius 1 leaves the image as it is).
inline int ApertureOf(int radius) { return 2 * radius - 1; }

class PremultipliedBlur {
 public:
  // Called with the rectangle of dst (image coordinates) that holds its
  // final pixels.
  using BandDone = std::function<void(const cv::Rect&)>;

  // Takes the source (CV_8UC4; the object keeps a reference to its pixels,
  // which must stay unchanged while it is used). Band borders fall on rows
  // y with (y + band_phase) a multiple of 128, so bands of a 128-row block
  // grid whose row 0 lies at image row -band_phase never share a block row.
  void SetSource(const cv::Mat& src, int band_phase = 0);
  void Release();

  // Blurs the source into dst (made the source's size and type) with the
  // aperture of radius. With a mask (CV_8UC1, the source's size) only the
  // pixels inside each band's bounding rectangle of non-zero mask bytes are
  // made, and bands without one are skipped; dst keeps its old bytes
  // elsewhere. Every pixel made equals BlurPremultipliedReference's.
  void Blur(cv::Mat& dst, int radius, const cv::Mat* mask, const BandDone& done);

 private:
  cv::Mat source_;
  cv::Mat weighted_;  // CV_32FC4, the source premultiplied
  int phase_ = 0;
};

// The reference result: the whole image weighted, blurred and turned back at
// once, with the scalar rows.
void BlurPremultipliedReference(const cv::Mat& src, cv::Mat& dst, int radius);

}  // namespace softhaze
