// Clipsheet through the facade: the selected pixels of the selected layer go
// to a new layer above it, as one history entry that undo takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineDocFixture.h"
#include "ShortMemory.h"
#include "canvex/CXCommandMG.h"
#include "canvex/FailedOperation.h"

namespace {

constexpr int kW = 48, kH = 32;

class ClipsheetTest : public EngineDocFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine({"Clipsheet"}));
    const TskPixel32 clear{0u};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, &clear));
    // A gradient with varying alpha and some opaque pixels, so a copy shows
    // every byte.
    src_ = cv::Mat(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) src_.at<cv::Vec4b>(y, x) =
            cv::Vec4b(x * 5, y * 7, 90, (x + y) % 5 == 0 ? 255 : 40 + x * 4);
    ASSERT_NO_FATAL_FAILURE(
        PaintLayer([&](EditNode* n) { n->m_OverImg.ImgBlt(0, 0, kW, kH, &src_, 0, 0, IPLEXT_RASTER_CODE_COPY); }));
    ASSERT_EQ(doc_->GetSelectLayer().lock(), layer_);
    src_ = Pixels(layer_);
  }

  cv::Mat src_;
};

}  // namespace

TEST_F(ClipsheetTest, SelectedPixelsGoToANewLayerAboveAndUndoRemovesIt) {
  const RECT sel{10, 6, 30, 20};
  SelectRect(sel);
  const int layers = doc_->GetLayerSize();
  const int index = doc_->GetLayerIndex(layer_);
  const auto undo_before = doc_->GetUndoHandleSize();
  ASSERT_TRUE(c_.RunCommand("Clipsheet", nullptr));

  ASSERT_EQ(doc_->GetLayerSize(), layers + 1);
  auto copy = doc_->GetLayerAtIndex(index + 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(doc_->GetSelectLayer().lock(), copy);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  cv::Mat expected = cv::Mat::zeros(kH, kW, CV_8UC4);
  const cv::Rect inside(sel.left, sel.top, sel.right - sel.left, sel.bottom - sel.top);
  src_(inside).copyTo(expected(inside));
  cv::Mat outside = Pixels(copy);
  outside(inside).setTo(cv::Scalar::all(0));
  EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
  // Every selected pixel is copied exactly, its alpha (255 included) too.
  const cv::Mat got = Pixels(copy);
  int opaque = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(got.at<cv::Vec4b>(y, x), expected.at<cv::Vec4b>(y, x)) << "(" << x << "," << y << ")";
      opaque += expected.at<cv::Vec4b>(y, x)[3] == 255;
    }
  }
  EXPECT_GT(opaque, 0);
  cv::Mat diff;
  cv::absdiff(Pixels(layer_), src_, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);

  doc_->Undo(1);
  Cycle();
  EXPECT_EQ(doc_->GetLayerSize(), layers);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ClipsheetTest, WithoutASelectionNothingChanges) {
  ASSERT_EQ(doc_->GetMaskState(), 1u);
  const int layers = doc_->GetLayerSize();
  const auto undo_before = doc_->GetUndoHandleSize();
  c_.RunCommand("Clipsheet", nullptr);
  EXPECT_EQ(doc_->GetLayerSize(), layers);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);

  doc_->SetSelectLayer(std::weak_ptr<IImgLayer>());
  SelectRect(RECT{1, 1, 5, 5});
  c_.RunCommand("Clipsheet", nullptr);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"選択レイヤーがありません"}));
  EXPECT_EQ(doc_->GetLayerSize(), layers);
}

// A copy that runs short of memory once its entry is recorded leaves the
// document as it was, the step the painter undid before included: it can
// still be redone.
TEST_F(ClipsheetTest, ACopyThatRunsShortKeepsTheStepsToRedo) {
  const RECT sel{10, 6, 30, 20};
  SelectRect(sel);
  const TskPixel32 red{0xFFFF0000u};
  PaintLayer([&](EditNode* n) { n->m_OverImg.RectFillColor(0, 0, kW, kH, &red); });
  Cycle();
  const cv::Mat painted = Pixels(layer_);
  UndoOne();
  ASSERT_EQ(doc_->GetRedoHandleSize(), 1u);
  const int layers = doc_->GetLayerSize();
  const uint64_t undo_before = doc_->GetUndoHandleSize();
  const ImgFileHandle* newest = doc_->GetUndoHandleAt(static_cast<int>(undo_before) - 1);
  {
    // The copy's selection image (20 x 14 bytes) cannot be made.
    const ShortMemory short_memory(100);
    EXPECT_TRUE(c_.RunCommand("Clipsheet", nullptr));
  }
  EXPECT_EQ(alerts_, (std::vector<std::string>{kNotEnoughMemoryText}));
  EXPECT_EQ(doc_->GetLayerSize(), layers);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  EXPECT_EQ(doc_->GetUndoHandleAt(static_cast<int>(undo_before) - 1), newest);
  ASSERT_EQ(doc_->GetRedoHandleSize(), 1u);
  doc_->Redo(1);
  Cycle();
  EXPECT_EQ(cv::norm(Pixels(layer_), painted, cv::NORM_INF), 0.0);
}
