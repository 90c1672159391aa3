// An engine picture shown as a QImage: opaque pixels in the picture's colours,
// or a null image for what cannot be shown, including a picture larger than
// any QImage (as when the memory runs short), which must not crash.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MatImage.h"

TEST(MatToQImage, ColoursOrANullImage) {
  cv::Mat bgr(1, 2, CV_8UC3);
  bgr.at<cv::Vec3b>(0, 0) = {10, 20, 30};
  bgr.at<cv::Vec3b>(0, 1) = {200, 100, 0};
  const QImage a = MatToQImage(bgr);
  ASSERT_EQ(a.size(), QSize(2, 1));
  EXPECT_EQ(a.pixel(0, 0), qRgb(30, 20, 10));
  EXPECT_EQ(a.pixel(1, 0), qRgb(0, 100, 200));
  // The alpha of a BGRA picture is not shown.
  const QImage b = MatToQImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(1, 2, 3, 0)));
  EXPECT_EQ(b.pixel(0, 0), qRgb(3, 2, 1));

  EXPECT_TRUE(MatToQImage(cv::Mat()).isNull());
  EXPECT_TRUE(MatToQImage(cv::Mat(2, 2, CV_16UC3, cv::Scalar(1, 2, 3))).isNull());
  EXPECT_TRUE(MatToQImage(cv::Mat(2, 2, CV_8UC1, cv::Scalar(1))).isNull());
  // Qt has no image this wide; its bytes are never touched.
  EXPECT_TRUE(MatToQImage(cv::Mat(1, 70'000'000, CV_8UC3)).isNull());
}
