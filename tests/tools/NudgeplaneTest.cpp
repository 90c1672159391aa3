// Layer moving through the loaded plug-in: whole-pixel steps, one entry per
// drag, undo back to the start, a group selected moves nothing.
#include "ToolFixture.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

namespace {

class NudgeplaneTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    if (HasFatalFailure()) return;
    tool_ = SelectTool("Nudgeplane");
    ASSERT_NE(tool_, nullptr);
    const TskPixel32 clear = tskPixel32(0, 0, 0, 0);
    file_ = c_.CreateNewFile(32, 24, &clear);
    ASSERT_NE(file_, nullptr);
    layer_ = file_->GetLayerAtIndex(0);
    TskPixel32 dot = tskPixel32(1, 2, 3, 255);
    // One opaque dot to follow (no cycle runs yet, so the write is unshared).
    const_cast<IplImageExt*>(layer_->GetLayerImage())->SetPixel(10, 10, &dot);
  }
  void TearDown() override {
    layer_.reset();
    file_.reset();
    ToolFixture::TearDown();
  }
  void RunCycle() { ToolFixture::RunCycle(*file_); }
  // Where the dot is, in document coordinates.
  cv::Point Dot() const {
    for (int y = -40; y < 64; ++y)
      for (int x = -40; x < 72; ++x) {
        TskPixel32 p{};
        layer_->GetPixel(x, y, &p);
        if (p.a == 255) return {x, y};
      }
    return {-1000, -1000};
  }
  void Drag(std::initializer_list<cv::Point2d> pts) {
    size_t i = 0;
    for (const cv::Point2d& q : pts) {
      _CX_INPUT_DATA d{q.x, q.y, 1, 0, 0, 0};
      if (i == 0)
        tool_->OnMouseLButtonDown(1, &d);
      else if (i + 1 == pts.size())
        tool_->OnMouseLButtonUp(0, &d);
      else
        tool_->OnMouseLDrag(1, &d);
      ++i;
      RunCycle();
    }
  }

  ICXTool* tool_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  std::shared_ptr<IImgLayer> layer_;
};

TEST_F(NudgeplaneTest, DragMovesByWholePixelsAsOneEntryAndUndoMovesBack) {
  ASSERT_STREQ(tool_->GetDisplayName(), "レイヤー平行移動");
  EXPECT_EQ(tool_->GetInputDataFlag(), CX_INPUT_DATA_IMAGE_POS);
  const uint64_t entries = file_->GetUndoHandleSize();
  // Sub-pixel motion: the steps are trunc(5.9 - 5) + trunc(7.7 - 5) + trunc(8.2 - 7) = 0 + 2 + 1
  // across, trunc(5.5 - 5) + trunc(9.6 - 5) + trunc(9.6 - 9) = 0 + 4 + 0 down.
  Drag({{5.2, 5.1}, {5.9, 5.5}, {7.7, 9.6}, {8.2, 9.6}});
  EXPECT_EQ(Dot(), cv::Point(13, 14));
  ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_STREQ(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName, "レイヤー平行移動");
  file_->Undo(1);
  RunCycle();
  EXPECT_EQ(Dot(), cv::Point(10, 10));
  file_->Redo(1);
  RunCycle();
  EXPECT_EQ(Dot(), cv::Point(13, 14));
}

TEST_F(NudgeplaneTest, PressAndReleaseWithoutMotionRecordsAZeroMove) {
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{3, 3}, {3, 3}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_EQ(Dot(), cv::Point(10, 10));
}

TEST_F(NudgeplaneTest, WithoutADocumentNothingHappens) {
  c_.SetActiveFile(nullptr);
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{3, 3}, {9, 9}, {12, 12}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
  EXPECT_EQ(Dot(), cv::Point(10, 10));
}

}  // namespace
