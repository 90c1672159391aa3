#pragma once
// Helpers shared by the tiled-image tests: a dense picture of an image and
// random content from a fixed seed.

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "tesselkit/IplImageExt.h"

// The whole image as a plain one, read pixel by pixel.
inline cv::Mat Dense(const IplImageExt& img) {
  cv::Mat out(img.GetHeight(), img.GetWidth(), CV_8UC(img.GetChannels()), cv::Scalar::all(0));
  const int ch = img.GetChannels();
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x) {
      TskPixel32 p;
      p.value = 0xDEADBEEF;
      if (!img.GetPixel(x, y, &p)) ADD_FAILURE() << "inside pixel refused at " << x << "," << y;
      for (int k = 0; k < ch; ++k) out.ptr<uint8_t>(y)[x * ch + k] = reinterpret_cast<uint8_t*>(&p)[k];
    }
  return out;
}

inline bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0) return false;
  return true;
}

inline cv::Mat RandomMat(std::mt19937& rng, int w, int h, int type, int zero_percent = 0) {
  cv::Mat m(h, w, type);
  std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < w * m.elemSize(); ++i) m.ptr<uint8_t>(y)[i] = pct(rng) < zero_percent ? 0 : byte(rng);
  return m;
}
