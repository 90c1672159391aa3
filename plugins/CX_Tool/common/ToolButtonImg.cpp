/*
 * Builds the palette strip by filling and outlining each state's frame, then letting the caller's
 * glyph draw over it; an empty glyph leaves plain frames.
 */
#include "ToolButtonImg.h"

#include <opencv2/imgproc.hpp>

cv::Mat MakeToolButtonImg(const std::function<void(cv::Mat& frame, const cv::Scalar& ink)>& glyph) {
  cv::Mat img(kToolButtonHeight, kToolButtonWidth, CV_8UC3);
  // Normal, highlighted (under the pointer), pressed (the selected tool).
  const cv::Scalar faces[3] = {cv::Scalar(236, 233, 230), cv::Scalar(250, 228, 200), cv::Scalar(205, 180, 150)};
  for (int i = 0; i < 3; ++i) {
    // A view sharing img's pixels, so drawing into it fills the strip directly.
    cv::Mat frame = img(cv::Rect(i * kToolButtonFrameWidth, 0, kToolButtonFrameWidth, kToolButtonHeight));
    frame.setTo(faces[i]);
    cv::rectangle(frame, cv::Rect(0, 0, kToolButtonFrameWidth, kToolButtonHeight), cv::Scalar(160, 160, 160));
    if (glyph) glyph(frame, cv::Scalar(40, 40, 40));
  }
  return img;
}
