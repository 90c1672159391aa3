// The scalar alpha-weighting rows and the choice between them and SSE2.
#include "PremultiplyRows.h"

#include <atomic>

#include <opencv2/core.hpp>

namespace softhaze {

namespace {
// Relaxed order is enough: the flag guards no other data, and both paths give the same results, so
// a row that reads an old value is still right.
std::atomic<bool> g_force_scalar{false};
}

void PremultiplyRowScalar(const uint8_t* s, float* p, int pixels) {
  for (int x = 0; x < pixels; ++x, s += 4, p += 4) {
    // Multiply by the rounded reciprocal as the SSE2 row does; dividing by 255 could differ in the
    // last bit.
    const float a = s[3] * (1.0f / 255.0f);
    p[0] = s[0] * a;
    p[1] = s[1] * a;
    p[2] = s[2] * a;
    p[3] = s[3];
  }
}

void UnpremultiplyRowScalar(const float* p, uint8_t* d, int pixels) {
  for (int x = 0; x < pixels; ++x, p += 4, d += 4) {
    const float a = p[3];
    const int ai = cv::saturate_cast<uint8_t>(a);
    d[3] = static_cast<uint8_t>(ai);
    // The test is on the rounded alpha: 0.4 gives 0 and ends here, which also keeps a zero alpha
    // out of the division below.
    if (ai == 0) {
      d[0] = d[1] = d[2] = 0;
      continue;
    }
    // Uses the unrounded alpha: colour 51 at alpha 102 gives 51 * 2.5 = 127.5, stored as 128.
    const float inv = 255.0f / a;
    d[0] = cv::saturate_cast<uint8_t>(p[0] * inv);
    d[1] = cv::saturate_cast<uint8_t>(p[1] * inv);
    d[2] = cv::saturate_cast<uint8_t>(p[2] * inv);
  }
}

void PremultiplyRow(const uint8_t* src, float* dst, int pixels) {
  if (g_force_scalar.load(std::memory_order_relaxed)) {
    PremultiplyRowScalar(src, dst, pixels);
  } else {
    PremultiplyRowSse2(src, dst, pixels);
  }
}

void UnpremultiplyRow(const float* src, uint8_t* dst, int pixels) {
  if (g_force_scalar.load(std::memory_order_relaxed)) {
    UnpremultiplyRowScalar(src, dst, pixels);
  } else {
    UnpremultiplyRowSse2(src, dst, pixels);
  }
}

void ForceScalarRows(bool scalar) { g_force_scalar.store(scalar, std::memory_order_relaxed); }

}  // namespace softhaze
