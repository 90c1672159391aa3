/*
 * Inverts into a temporary, then copies or expands it to the requested channels.
 */
#include "brush/GreyToImage.h"

#include <opencv2/imgproc.hpp>

namespace cxbrush {

void InvertGreyInto(const cv::Mat& grey, cv::Mat& dst, int channels) {
  cv::Mat inv;
  cv::bitwise_not(grey, inv);
  switch (channels) {
    case 1: inv.copyTo(dst); break;
    case 4: cv::cvtColor(inv, dst, cv::COLOR_GRAY2BGRA); break;
    // Any other count also gives BGR.
    default: cv::cvtColor(inv, dst, cv::COLOR_GRAY2BGR); break;
  }
}

}  // namespace cxbrush
