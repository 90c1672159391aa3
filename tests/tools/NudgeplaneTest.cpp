// Layer moving through the loaded plug-in: whole-pixel steps, one entry per
// drag, undo back to the start, a group selected moves nothing, window points
// through the facade at any zoom, rotation and mirroring, and an undo during
// a drag.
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

// The layer moves by the pixels the pointer crossed, whichever way it goes:
// sub-pixel pen motion that turns back, or crosses the canvas's left or top
// edge, leaves the layer under the pointer instead of creeping away from it.
TEST_F(NudgeplaneTest, LayerStaysUnderThePointerWhenTheDragTurnsBack) {
  struct Case {
    std::initializer_list<cv::Point2d> path;
    cv::Point dot;
  };
  const Case cases[] = {
      {{{5.0, 5.0}, {3.5, 3.5}, {5.0, 5.0}}, {10, 10}},                  // back where it began
      {{{-0.5, -0.5}, {1.0, 1.0}, {2.5, 2.5}}, {13, 13}},                // from pixel (-1, -1), off the canvas
      {{{4.2, 6.7}, {2.9, 3.1}, {-3.6, -0.4}, {7.3, 2.8}}, {13, 6}},     // pixel (4, 6) to pixel (7, 2)
      {{{6.9, 6.9}, {6.1, 6.1}, {5.9, 5.9}, {6.8, 6.8}, {5.2, 5.2}}, {9, 9}},  // a wiggling pen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "to " << c.dot);
    Drag(c.path);
    EXPECT_EQ(Dot(), c.dot);
    file_->Undo(1);
    RunCycle();
    ASSERT_EQ(Dot(), cv::Point(10, 10));
  }
}

TEST_F(NudgeplaneTest, PressAndReleaseWithoutMotionRecordsAZeroMove) {
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{3, 3}, {3, 3}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_EQ(Dot(), cv::Point(10, 10));
}

// Window points through the facade: the layer follows the image point under
// the pointer, whatever the view's zoom, rotation and mirroring.
TEST_F(NudgeplaneTest, DragThroughTheFacadeFollowsTheImageInEveryView) {
  struct View {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const RECT client{0, 0, 320, 240};
  file_->OnWindowReSize(&client);
  const View views[] = {{100, 0, false, false}, {200, 0, false, false}, {50, 90, false, false},
                        {150, -90, true, false}, {100, 30, true, true}};
  for (const View& v : views) {
    SCOPED_TRACE(::testing::Message() << v.zoom << "% " << v.rot << "deg " << v.flip_h << v.flip_v);
    file_->SetViewSize(v.zoom);
    file_->SetSpindial(v.rot);
    file_->SetSidewend(v.flip_h);
    file_->SetTopwend(v.flip_v);
    // Image points at pixel centres, as window points.
    const cv::Point2d img[] = {{4.5, 6.5}, {6.5, 5.5}, {11.5, 3.5}};
    for (size_t i = 0; i < 3; ++i) {
      cv::Point2d w;
      file_->ConvertPosImgToWnd(&img[i], &w);
      _CX_INPUT_DATA d{w.x, w.y, 1, 0, 0, 0};
      if (i == 0) c_.OnMouseLButtonDown(1, &d);
      if (i == 1) c_.OnMouseMove(1, &d);
      if (i == 2) c_.OnMouseLButtonUp(0, &d);
      RunCycle();
    }
    EXPECT_EQ(Dot(), cv::Point(17, 7));  // the pointer went from pixel (4, 6) to pixel (11, 3)
    file_->Undo(1);
    RunCycle();
    EXPECT_EQ(Dot(), cv::Point(10, 10));
  }
}

// An undo pressed during a drag ends it where the layer stands and takes it
// back; the rest of the drag moves nothing, and redo and undo go between the
// two places exactly.
TEST_F(NudgeplaneTest, UndoDuringADragEndsItWhereTheLayerStands) {
  const uint64_t entries = file_->GetUndoHandleSize();
  _CX_INPUT_DATA d{3, 3, 1, 0, 0, 0};
  tool_->OnMouseLButtonDown(1, &d);
  d.x = 8;
  tool_->OnMouseLDrag(1, &d);
  RunCycle();
  EXPECT_EQ(Dot(), cv::Point(15, 10));
  file_->Undo(1);
  RunCycle();
  EXPECT_EQ(Dot(), cv::Point(10, 10));
  d.x = 11;
  tool_->OnMouseLDrag(1, &d);
  tool_->OnMouseLButtonUp(0, &d);
  RunCycle();
  EXPECT_EQ(Dot(), cv::Point(10, 10));
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
  for (int round = 0; round < 2; ++round) {
    file_->Redo(1);
    RunCycle();
    EXPECT_EQ(Dot(), cv::Point(15, 10));
    file_->Undo(1);
    RunCycle();
    EXPECT_EQ(Dot(), cv::Point(10, 10));
  }
}

TEST_F(NudgeplaneTest, WithoutADocumentNothingHappens) {
  c_.SetActiveFile(nullptr);
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{3, 3}, {9, 9}, {12, 12}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
  EXPECT_EQ(Dot(), cv::Point(10, 10));
}

}  // namespace
