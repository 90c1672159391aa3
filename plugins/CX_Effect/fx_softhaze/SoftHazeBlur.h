#pragma once
// The Gaussian blur of the effect on plain 8-bit BGRA images: colours are
// weighted by alpha (so transparent pixels lend no dark fringe), pixels
// beyond the image's edges repeat its border pixels. Thread-safe (no state).
#include <opencv2/core.hpp>

namespace softhaze {

// The aperture of a radius: 2 * radius - 1 (radius 1 leaves the image as it is).
inline int ApertureOf(int radius) { return 2 * radius - 1; }

// Blurs src (CV_8UC4) into dst (made the same size and type).
void BlurPremultiplied(const cv::Mat& src, cv::Mat& dst, int radius);

}  // namespace softhaze
