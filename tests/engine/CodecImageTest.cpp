#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "TempDir.h"
#include "engine/CodecImage.h"

namespace {

using cx::codec::DecodeToBGRA;
using cx::codec::EncodeForPath;

cv::Vec4b At(const cv::Mat& m, int x = 0, int y = 0) { return m.at<cv::Vec4b>(y, x); }

// Files written by OpenCV itself in the forms painters bring in.
TEST(CodecImage, DecodesDeepGreyAndAlphaImagesToBGRA8) {
  TempDir dir;
  struct Case {
    const char* name;
    cv::Mat image;
    cv::Vec4b want;
  };
  const Case cases[] = {
      {"deep.png", cv::Mat(2, 3, CV_16UC3, cv::Scalar(65535, 0, 32896)), {255, 0, 128, 255}},
      {"deep_alpha.png", cv::Mat(2, 3, CV_16UC4, cv::Scalar(257, 514, 65535, 32896)), {1, 2, 255, 128}},
      {"grey.png", cv::Mat(2, 3, CV_8UC1, cv::Scalar(77)), {77, 77, 77, 255}},
      {"grey16.png", cv::Mat(2, 3, CV_16UC1, cv::Scalar(65535)), {255, 255, 255, 255}},
      {"rgba.png", cv::Mat(2, 3, CV_8UC4, cv::Scalar(10, 20, 30, 0)), {10, 20, 30, 0}},
      {"rgb.bmp", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)), {1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(cv::imwrite(dir.File(c.name), c.image));
    const cv::Mat got = DecodeToBGRA(dir.File(c.name));
    ASSERT_EQ(got.type(), CV_8UC4);
    EXPECT_EQ(got.size(), cv::Size(3, 2));
    EXPECT_EQ(At(got, 2, 1), c.want);
  }
}

TEST(CodecImage, UnreadableFilesGiveNothing) {
  TempDir dir;
  WriteAllBytes(dir.File("bad.png"), {0x89, 'P', 'N', 'G', 0, 1, 2});
  EXPECT_TRUE(DecodeToBGRA(dir.File("bad.png")).empty());
  EXPECT_TRUE(DecodeToBGRA(dir.File("missing.png")).empty());
}

TEST(CodecImage, EncodesForTheExtension) {
  cv::Mat img(1, 2, CV_8UC4);
  img.at<cv::Vec4b>(0, 0) = {0, 0, 0, 0};          // transparent
  img.at<cv::Vec4b>(0, 1) = {200, 100, 50, 255};   // opaque
  std::vector<unsigned char> bytes;
  EXPECT_FALSE(EncodeForPath("a.xyz", img, bytes));
  EXPECT_FALSE(EncodeForPath("noextension", img, bytes));
  EXPECT_TRUE(bytes.empty());

  ASSERT_TRUE(EncodeForPath("a.PNG", img, bytes));  // case ignored; alpha kept
  cv::Mat back = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC4);
  EXPECT_EQ(At(back, 0), cv::Vec4b(0, 0, 0, 0));
  EXPECT_EQ(At(back, 1), cv::Vec4b(200, 100, 50, 255));

  ASSERT_TRUE(EncodeForPath("a.bmp", img, bytes));  // no alpha: laid over white
  back = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC3);
  EXPECT_EQ(back.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(back.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 100, 50));
}

}  // namespace
