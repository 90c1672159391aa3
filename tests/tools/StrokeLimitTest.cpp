// The stroke's opacity limit: dabs build up at full strength in the stroke's
// own image, and the node's image holds that stroke scaled to the limit,
// block by block on a shifted block grid, for layers and the mask.
#include <gtest/gtest.h>

#include "StampBrushDab.h"
#include "StrokeLimit.h"

namespace {

cv::Mat ToPlain(const IplImageExt& img) {
  cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC(img.GetChannels()), cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, img.GetWidth(), img.GetHeight(), 0, 0);
  return m;
}

TEST(StrokeLimit, NodeHoldsTheStrokeScaledToTheLimit) {
  for (int channels : {4, 1}) {
    // The option's percent and the colour's alpha.
    for (const auto& [percent, colour_alpha] : {std::pair{50, 255}, std::pair{37, 255}, std::pair{0, 255},
                                                std::pair{100, 100}, std::pair{37, 100}}) {
      IplImageExt node;
      ASSERT_TRUE(node.Init(300, 260, 8, channels));
      ASSERT_TRUE(node.ExtendImage(37, 5, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
      StrokeLimit limit;
      limit.Begin(node, percent, static_cast<uint8_t>(colour_alpha));
      ASSERT_NE(&limit.DabImage(node), &node);
      auto brush = CreateCXEMBrush();
      brush->SetOrgRadius(20);
      brush->SetHardness(30);
      brush->SetInterval(10);
      brush->ClearPrevDrawPt();
      // Dabs crossing block edges (x = 91 and y = 123 in image columns).
      for (double x = 40; x < 200; x += 3) {
        const RECT rc = StampDab(*brush, tskPixel32(9, 99, 199, static_cast<uint8_t>(colour_alpha)),
                                 limit.DabImage(node), {x, 120 + x / 10, 1});
        limit.Lay(node, rc);
      }
      cv::Mat stroke = ToPlain(limit.DabImage(node));
      double top = 0;
      cv::minMaxLoc(stroke.reshape(1), nullptr, &top);
      ASSERT_EQ(top, 255) << "the dabs build up at full strength";
      const int a = channels - 1;
      for (int y = 0; y < stroke.rows; ++y) {
        uint8_t* p = stroke.ptr<uint8_t>(y);
        for (int x = 0; x < stroke.cols; ++x)
          p[x * channels + a] = static_cast<uint8_t>(p[x * channels + a] * percent * colour_alpha / (100 * 255));
      }
      const cv::Mat got = ToPlain(node);
      EXPECT_EQ(cv::countNonZero(got.reshape(1) != stroke.reshape(1)), 0)
          << channels << " channels at " << percent << "% of alpha " << colour_alpha;
      limit.End();
      EXPECT_EQ(&limit.DabImage(node), &node);
    }
  }
}

TEST(StrokeLimit, FullOpacityStampsStraightIntoTheNodeAndLimitsAreKeptInRange) {
  IplImageExt node;
  ASSERT_TRUE(node.Init(64, 64, 8, 4));
  StrokeLimit limit;
  for (const auto& [given, kept] : {std::pair{100, 100}, std::pair{130, 100}, std::pair{-4, 0}, std::pair{60, 60}}) {
    limit.Begin(node, given);
    EXPECT_EQ(limit.Percent(), kept) << given;
    EXPECT_EQ(&limit.DabImage(node) == &node, kept == 100) << given;
  }
  limit.Begin(node, 100);
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(5);
  brush->ClearPrevDrawPt();
  const RECT rc = StampDab(*brush, tskPixel32(1, 2, 3, 255), limit.DabImage(node), {30, 30, 1});
  limit.Lay(node, rc);  // nothing to lay: the dab is already there
  TskPixel32 p{};
  node.GetPixel(30, 30, &p);
  EXPECT_EQ(p.a, 255);
}

}  // namespace
