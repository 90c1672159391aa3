#pragma once
// Sample and preview images are drawn as a grey coverage image (255 = full
// dab) and shown inverted, dark on white, in the caller's colour image.

#include <opencv2/core.hpp>

namespace cxbrush {

// Writes 255 - grey into dst with `channels` channels (1, 3 or 4; 4 gets an
// opaque alpha). When dst already has grey's size and that many channels of
// 8 bits, its own pixels are overwritten (the caller's image keeps its buffer).
void InvertGreyInto(const cv::Mat& grey, cv::Mat& dst, int channels);

}  // namespace cxbrush
