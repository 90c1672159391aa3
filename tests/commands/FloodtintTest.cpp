// Floodtint through the facade with the values its dialog gathers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"
#include "EngineDocFixture.h"
#include "canvex/ImgLayer.h"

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

// A fill that changes no pixel records no entry (its undo would do nothing and
// the document would count as modified for it) and keeps the redo steps; one
// that reaches a pixel records its entry as before. The layer is moved right
// and down by half the canvas, so the canvas's left and top parts lie beside it.
TEST_F(FloodtintTest, OnlyAFillThatChangesAPixelIsRecorded) {
  struct Case {
    const char* name;
    std::vector<RECT> selected;  // drawn into one selection; none: no selection
    int opacity;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"selection beside the layer", {RECT{0, 0, 15, 10}}, 100, false},
      // The bounding box meets the layer, no selected pixel does.
      {"selection around the layer's corner", {RECT{0, 0, 30, 10}, RECT{0, 20, 10, 30}}, 100, false},
      {"transparent colour", {}, 0, false},
      {"selection partly on the layer", {RECT{10, 10, 30, 20}}, 100, true},
      {"no selection", {}, 100, true},
      {"one selected pixel on the layer", {RECT{0, 0, 15, 10}, RECT{25, 20, 26, 21}}, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, nullptr));
    const TskPixel32 white{0xFFFFFFFFu};
    PaintLayer([&](EditNode* n) { n->m_OverImg.RectFillColor(0, 0, kW, kH, &white); });
    auto* moved = dynamic_cast<ImgLayer*>(layer_.get());
    ASSERT_NE(moved, nullptr);
    moved->Nudgeplane(kW / 2, kH / 2);
    Cycle();
    if (!c.selected.empty()) {
      ASSERT_NO_FATAL_FAILURE(EditSelection(RECT{0, 0, kW, kH}, [&](EditNode* n) {
        for (const RECT& r : c.selected) {
          n->m_OverImg.RectFillMask(r.left, r.top, r.right - r.left, r.bottom - r.top, 255);
        }
      }));
    }
    // A step to redo, which a recorded fill drops and an unrecorded one keeps.
    PaintLayer([&](EditNode*) {});
    UndoOne();
    const cv::Mat before = Pixels();
    const auto undo_before = doc_->GetUndoHandleSize();

    FloodtintParams params;
    params.colour.value = 0xFF0000FFu;  // blue
    params.opacity = c.opacity;
    ASSERT_TRUE(c_.RunCommand("Floodtint", &params));
    Cycle();
    cv::Mat diff;
    cv::absdiff(Pixels(), before, diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)) > 0, c.recorded);
    EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + (c.recorded ? 1 : 0));
    EXPECT_EQ(doc_->GetRedoHandleSize(), c.recorded ? 0u : 1u);
  }
  EXPECT_TRUE(alerts_.empty());
}
