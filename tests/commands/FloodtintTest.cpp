// Floodtint through the facade with the values its dialog gathers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"
#include "EngineDocFixture.h"

namespace {

constexpr int kW = 40, kH = 30;

class FloodtintTest : public EngineDocFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine({"Floodtint"}));
    const TskPixel32 white{0xFFFFFFFFu};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, &white));
  }
};

}  // namespace

TEST_F(FloodtintTest, HalfOpaqueFillOfAnEllipticalSelectionIsOneUndoableEntry) {
  const RECT box{8, 6, 32, 24};
  ASSERT_NO_FATAL_FAILURE(EditSelection(box, [&](EditNode* n) {
    IplExtFillEllipseMask(&n->m_OverImg, 255, box.left - n->m_NodeRect.left, box.top - n->m_NodeRect.top, 24, 18);
  }));
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();

  FloodtintParams params;
  params.colour.value = 0xFFFF0000u;  // red
  params.opacity = 50;
  ASSERT_TRUE(c_.RunCommand("Floodtint", &params));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  const cv::Mat after = Pixels();
  // Centre: red at alpha 127 over white.
  const cv::Vec4b c = after.at<cv::Vec4b>(15, 20);
  EXPECT_NEAR(c[2], 255, 1);  // the normal blend may round 1 lower
  EXPECT_NEAR(c[1], 128, 1);
  EXPECT_NEAR(c[0], 128, 1);
  EXPECT_EQ(c[3], 255);
  // The box's corners lie outside the ellipse; outside the box nothing moves.
  for (cv::Point p : {cv::Point(8, 6), cv::Point(31, 23), cv::Point(0, 0), cv::Point(39, 29)}) {
    EXPECT_EQ(after.at<cv::Vec4b>(p), before.at<cv::Vec4b>(p)) << p;
  }
  doc_->Undo(1);
  Cycle();
  cv::Mat diff;
  cv::absdiff(Pixels(), before, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(FloodtintTest, HiddenLayerOrNoValuesChangeNothing) {
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();
  c_.RunCommand("Floodtint", nullptr);
  layer_->SetVisible(false);
  FloodtintParams params;
  c_.RunCommand("Floodtint", &params);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"レイヤーが表示されていません"}));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  cv::Mat diff;
  cv::absdiff(Pixels(), before, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
}
