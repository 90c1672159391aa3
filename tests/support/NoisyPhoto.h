#pragma once
// A small photo-like picture: gradients with noise, as a camera's file holds
// them, so an encoder's output has the variety of a real photo (and JPEG scan
// data plenty of 0xFF bytes, stuffed as 0xFF00). The same for a given seed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "NoiseBytes.h"

inline cv::Mat NoisyPhoto(int w, int h, uint32_t seed) {
  const std::string noise = NoiseBytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), seed);
  cv::Mat m(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<uint8_t>(noise[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                               static_cast<std::size_t>(x)]) / 4;
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(x * 3 + n), cv::saturate_cast<uint8_t>(y * 4 + n),
                                        cv::saturate_cast<uint8_t>(255 - x - n));
    }
  }
  return m;
}
