/*
 * Exercises the raster helpers on small in-memory images, comparing results with hand-worked
 * values or with a second way of drawing the same thing. Rectangles are half-open throughout:
 * right and bottom lie one past the last pixel. Many cases push a rectangle, position or thickness
 * past the image, so clipping is tested along with the drawing. Images are addressed as x, y by
 * the helpers but as row, column by cv::Mat::at, so the arguments swap between the two.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "TiledTestUtil.h"
#include "tesselkit/TskAffine.h"
#include "tesselkit/TskRaster.h"
#include "tesselkit/TskRect.h"

namespace {

const TskPixel32 kWhite{0xFFFFFFFF}, kGrey{0xFF646464};

// AndRect takes the larger left/top and the smaller right/bottom without normalising, so disjoint
// inputs give an inverted rectangle such as {20, 20, 10, 10}.
TEST(Rect, AndOrTable) {
  struct Case {
    RECT a, b, and_, or_;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}},  // touching: empty
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, {0, 0, 30, 30}},
      {{-5, -5, 5, 5}, {-2, -3, 1, 2}, {-2, -3, 1, 2}, {-5, -5, 5, 5}},
  };
  for (const Case& c : cases) {
    RECT r;
    AndRect(&c.a, &c.b, &r);
    EXPECT_EQ(std::memcmp(&r, &c.and_, sizeof r), 0);
    OrRect(&c.a, &c.b, &r);
    EXPECT_EQ(std::memcmp(&r, &c.or_, sizeof r), 0);
    // The output may be either operand, so no input field may be read after it has been
    // overwritten.
    RECT alias = c.a;
    AndRect(&alias, &c.b, &alias);
    EXPECT_EQ(std::memcmp(&alias, &c.and_, sizeof r), 0);
    alias = c.b;
    OrRect(&c.a, &alias, &alias);
    EXPECT_EQ(std::memcmp(&alias, &c.or_, sizeof r), 0);
  }
  // Emptiness has to cover right < left, not just zero width.
  RECT none{};
  AndRect(&cases[2].a, &cases[2].b, &none);
  EXPECT_TRUE(IsEmptyRect(&none));
}

TEST(Checker, DrawnInPartsEqualsDrawnWhole) {
  for (int ch : {4, 3}) {
    for (int cell : {1, 5, 8, 13}) {
      cv::Mat whole(97, 131, CV_8UC(ch), cv::Scalar::all(7)), parts = whole.clone();
      RECT all{3, 2, 120, 90};
      CheckerImageRect(&whole, kWhite, kGrey, cell, &all);
      // The four pieces tile the whole area without overlap. The seams at 77 and 41 fall inside
      // cells of size 5, 8 and 13, so a pattern restarted at each piece would show.
      const RECT pieces[] = {{3, 2, 50, 90}, {50, 2, 120, 41}, {50, 41, 77, 90}, {77, 41, 120, 90}};
      for (const RECT& p : pieces) CheckerImageRect(&parts, kWhite, kGrey, cell, &p);
      EXPECT_TRUE(SameBytes(whole, parts)) << "cell " << cell << " ch " << ch;
      // Cells are anchored to the image origin: c1 where (x/cell + y/cell) is even.
      for (int y = 2; y < 90; y += 7)
        for (int x = 3; x < 120; x += 5) {
          TskPixel32 p;
          GetPixelFromBGRA(&whole, x, y, &p);
          EXPECT_EQ(p.value, (((x / cell) + (y / cell)) & 1) ? kGrey.value : kWhite.value);
        }
      TskPixel32 outside;
      GetPixelFromBGRA(&whole, 0, 0, &outside);
      EXPECT_EQ(outside.b, 7);
    }
  }
  cv::Mat img(10, 10, CV_8UC4, cv::Scalar::all(0));
  // The width of this rectangle overflows an int, so clipping must come before any subtraction.
  RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  CheckerImageRect(&img, kWhite, kGrey, 3, &huge);  // clipped to the image
  CheckerImageRect(&img, kWhite, kGrey, 0, nullptr);  // a zero cell draws nothing
}

TEST(BltCopy, CopiesClippedRectanglesWithOptionalMask) {
  std::mt19937 rng(3);
  const cv::Mat src = RandomMat(rng, 40, 30, CV_8UC4);
  cv::Mat dst(20, 25, CV_8UC4, cv::Scalar::all(0));
  // Clipping three columns off the left also moves the source start from 5 to 8, so dst (0, 2)
  // receives src (8, 0).
  ASSERT_TRUE(BltCopy(&dst, -3, 2, 100, 100, &src, 5, 0));
  for (int y = 2; y < 20; ++y)
    for (int x = 0; x < 25; ++x) ASSERT_EQ(dst.at<cv::Vec4b>(y, x), src.at<cv::Vec4b>(y - 2, x + 8));
  cv::Mat mask(30, 40, CV_8UC1, cv::Scalar(0));
  // A mask byte of 1 is enough to select a pixel; it need not be 255.
  mask.at<uint8_t>(1, 1) = 1;
  cv::Mat dst2(20, 25, CV_8UC4, cv::Scalar::all(0));
  ASSERT_TRUE(BltCopy(&dst2, 0, 0, 25, 20, &src, 0, 0, &mask, 0, 0));
  EXPECT_EQ(cv::countNonZero(dst2.reshape(1)) > 0, true);
  EXPECT_EQ(dst2.at<cv::Vec4b>(1, 1), src.at<cv::Vec4b>(1, 1));
  EXPECT_EQ(dst2.at<cv::Vec4b>(1, 2), cv::Vec4b(0, 0, 0, 0));
  cv::Mat gray(5, 5, CV_8UC1, cv::Scalar(4)), gray2(5, 5, CV_8UC1, cv::Scalar(0));
  EXPECT_FALSE(BltCopy(&dst, 0, 0, 5, 5, &gray, 0, 0));
  EXPECT_FALSE(BltMaskToMask(&dst, 0, 0, 5, 5, &gray, 0, 0));
  ASSERT_TRUE(BltMaskToMask(&gray2, 1, 1, 10, 10, &gray, 0, 0));
  // Offset by one in a 5x5 image, the copy is cut to 4x4, hence 16.
  EXPECT_EQ(cv::countNonZero(gray2), 16);
}

TEST(MaskRect, BoundsTheNonZeroBytes) {
  cv::Mat m(50, 60, CV_8UC1, cv::Scalar(0));
  RECT r{1, 2, 3, 4};
  EXPECT_FALSE(tskGetMaskRect(&m, &r));
  // The failed call must still overwrite r, which came in with width 2.
  EXPECT_EQ(r.right - r.left, 0);
  m.at<uint8_t>(10, 59) = 1;
  m.at<uint8_t>(49, 3) = 1;
  ASSERT_TRUE(tskGetMaskRect(&m, &r));
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 50);
}

TEST(PlainPixels, ConvertReadAndWrite) {
  cv::Mat bgr(3, 4, CV_8UC3, cv::Scalar(1, 2, 3)), bgra;
  ASSERT_TRUE(tskCvtColor(&bgr, &bgra, TSK_CVT_BGR2BGRA));
  ASSERT_EQ(bgra.type(), CV_8UC4);
  EXPECT_EQ(bgra.at<cv::Vec4b>(2, 3), cv::Vec4b(1, 2, 3, 255));
  EXPECT_FALSE(tskCvtColor(&bgra, &bgr, TSK_CVT_BGR2BGRA));
  EXPECT_FALSE(tskCvtColor(&bgr, &bgra, 7));
  TskPixel32 p{0x01020304};
  bgra.at<cv::Vec4b>(1, 1) = cv::Vec4b(9, 8, 7, 6);
  ASSERT_TRUE(GetPixelFromBGRA(&bgra, 1, 1, &p));
  EXPECT_EQ(p.value, 0x06070809u);
  // x equals the width here. The failed read must leave the colour in p alone, since it is written
  // to bgr next.
  EXPECT_FALSE(GetPixelFromBGRA(&bgra, 4, 0, &p));
  SetPixelToBGR(&bgr, 0, 0, p);
  EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(9, 8, 7));
  SetPixelToBGR(&bgr, -1, 0, p);  // outside: nothing
  ASSERT_TRUE(GetPixelFromBGRA(&bgr, 0, 0, &p));
  // Three-channel images store no alpha, so it reads back as opaque.
  EXPECT_EQ(p.a, 255);
}

TEST(Frame, AddRectToImageDrawsTheBorderOnly) {
  cv::Mat img(10, 12, CV_8UC4, cv::Scalar::all(0));
  AddRectToImage(&img, 2, kGrey);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool border = x < 2 || y < 2 || x >= 10 || y >= 8;
      TskPixel32 p;
      GetPixelFromBGRA(&img, x, y, &p);
      ASSERT_EQ(p.value, border ? kGrey.value : 0u) << x << "," << y;
    }
  AddRectToImage(&img, 100, kWhite);  // thicker than the image: all of it
  // The comparison marks differing bytes, so a zero count means every channel is 255.
  EXPECT_EQ(cv::countNonZero(img.reshape(1) != 255), 0);
}

TEST(Affine, InvertsAndIntersects) {
  const double a = 0.3;
  const double m[6] = {2 * std::cos(a), -2 * std::sin(a), 17, 2 * std::sin(a), 2 * std::cos(a), -4};
  double inv[6];
  ASSERT_TRUE(InvertAffineMat(m, inv));
  const double px = 12.5, py = -3;
  const double wx = m[0] * px + m[1] * py + m[2], wy = m[3] * px + m[4] * py + m[5];
  EXPECT_NEAR(inv[0] * wx + inv[1] * wy + inv[2], px, 1e-12);
  EXPECT_NEAR(inv[3] * wx + inv[4] * wy + inv[5], py, 1e-12);
  // The determinant is 1 * 4 - 2 * 2 = 0, and the output must stay untouched.
  const double singular[6] = {1, 2, 3, 2, 4, 6};
  double keep[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(InvertAffineMat(singular, keep));
  EXPECT_EQ(keep[0], 9);
  cv::Mat m3 = (cv::Mat_<double>(3, 3) << 1, 0, 5, 0, 2, 6, 0, 0, 1), out;
  // A 3x3 input is accepted too, but the inverse comes back as 2x3.
  ASSERT_TRUE(InvertAffineMat(&m3, &out));
  EXPECT_EQ(out.rows, 2);
  EXPECT_DOUBLE_EQ(out.at<double>(0, 2), -5);
  EXPECT_DOUBLE_EQ(out.at<double>(1, 1), 0.5);

  // Each array is one end of an edge: ix, iy, then x, y. At y = 10 of 0..40 the fraction is 0.25,
  // giving x = 10 + 0.25 * 20 = 15, ix = 25 and iy = 12.5.
  const double c1[4] = {0, 0, 10, 0}, c2[4] = {100, 50, 30, 40};
  double x = -1, ix = -1, iy = -1;
  ASSERT_TRUE(AfIntersect(c1, c2, 10, &x, &ix, &iy));
  EXPECT_DOUBLE_EQ(x, 15);
  EXPECT_DOUBLE_EQ(ix, 25);
  EXPECT_DOUBLE_EQ(iy, 12.5);
  // Swapping the ends changes nothing: the lower y is included and the upper excluded, so a row
  // through a vertex shared by two stacked edges counts once.
  EXPECT_TRUE(AfIntersect(c2, c1, 0, &x, &ix, &iy));    // the lower end counts
  EXPECT_FALSE(AfIntersect(c1, c2, 40, &x, &ix, &iy));  // the upper end does not
  EXPECT_FALSE(AfIntersect(c1, c2, -1, &x, &ix, &iy));
  const double h1[4] = {0, 0, 0, 5}, h2[4] = {1, 0, 9, 5};
  EXPECT_FALSE(AfIntersect(h1, h2, 5, &x, &ix, &iy));  // horizontal edges never cross
}

}  // namespace
