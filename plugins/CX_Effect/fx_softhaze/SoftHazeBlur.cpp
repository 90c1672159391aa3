#include "SoftHazeBlur.h"

#include <opencv2/imgproc.hpp>

namespace softhaze {

void BlurPremultiplied(const cv::Mat& src, cv::Mat& dst, int radius) {
  CV_Assert(src.type() == CV_8UC4);
  const int k = ApertureOf(radius < 1 ? 1 : radius);
  if (k == 1) {
    src.copyTo(dst);
    return;
  }
  // Premultiplied float image: colour * alpha / 255, alpha as it is.
  cv::Mat pm(src.size(), CV_32FC4);
  for (int y = 0; y < src.rows; ++y) {
    const uint8_t* s = src.ptr<uint8_t>(y);
    float* p = pm.ptr<float>(y);
    for (int x = 0; x < src.cols; ++x, s += 4, p += 4) {
      const float a = s[3] * (1.0f / 255.0f);
      p[0] = s[0] * a;
      p[1] = s[1] * a;
      p[2] = s[2] * a;
      p[3] = s[3];
    }
  }
  cv::GaussianBlur(pm, pm, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
  dst.create(src.size(), CV_8UC4);
  for (int y = 0; y < src.rows; ++y) {
    const float* p = pm.ptr<float>(y);
    uint8_t* d = dst.ptr<uint8_t>(y);
    for (int x = 0; x < src.cols; ++x, p += 4, d += 4) {
      const float a = p[3];
      const int ai = cv::saturate_cast<uint8_t>(a);
      d[3] = static_cast<uint8_t>(ai);
      if (ai == 0) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      const float inv = 255.0f / a;
      d[0] = cv::saturate_cast<uint8_t>(p[0] * inv);
      d[1] = cv::saturate_cast<uint8_t>(p[1] * inv);
      d[2] = cv::saturate_cast<uint8_t>(p[2] * inv);
    }
  }
}

}  // namespace softhaze
