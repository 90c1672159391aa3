// The selection eraser through the loaded plug-in: a stroke lowers the mask
// by the brush's dabs over the whole canvas, as one history entry that undo
// and redo take back and re-apply byte for byte; the cursor and the
// document listener go with the tool's selection.
#include <string>
#include <vector>

#include "StampBrushDab.h"
#include "ToolFixture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/UpdateData.h"

namespace {

std::shared_ptr<CXEMBrush> HardBrush(int radius) {
  auto b = CreateCXEMBrush();
  b->SetOrgRadius(radius);
  b->SetRadius(radius);
  b->SetHardness(100);
  b->SetInterval(25);
  b->SetMinAlpha(0);
  b->SetMinRadius(0);
  return b;
}

class RubpickTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    if (HasFatalFailure()) return;
    tool_ = SelectTool("Rubpick");
    ASSERT_NE(tool_, nullptr);
    if (c_.GetSelectBrushGroupIndex() < 0) GTEST_SKIP() << "no brush group";
    brush_ = HardBrush(4);
    c_.AddBrush(brush_);
    c_.SetSelectBrush(c_.GetBrushSize() - 1);
    ASSERT_EQ(c_.GetSelectBrush(), brush_);
    const TskPixel32 white = tskPixel32(255, 255, 255, 255);
    file_ = c_.CreateNewFile(64, 48, &white);
    ASSERT_NE(file_, nullptr);
    // A selection: 255 over (8, 8)-(40, 32), 100 over (40, 8)-(56, 32).
    Select(RECT{8, 8, 40, 32}, 255);
    Select(RECT{40, 8, 56, 32}, 100);
  }
  void TearDown() override {
    file_.reset();
    ToolFixture::TearDown();
  }

  // Adds a rectangle of the value to the selection, as a selection tool would.
  void Select(RECT r, uint8_t value) {
    auto* h = dynamic_cast<EditMaskHandle*>(file_->CreateImgFileHandle(12));
    ASSERT_NE(h, nullptr);
    file_->DoImgFileHandle(h);
    EditNode* node = h->CreateEditNode(&r);
    ASSERT_NE(node, nullptr);
    node->m_OverImg.RectFillMask(r.left, r.top, r.right - r.left, r.bottom - r.top, value);
    h->PushEditNode(&r);
    h->EndEdit();
  }

  // A stroke in image coordinates straight to the tool (no smoothing), so
  // the dabs fall exactly on the given points.
  void ToolStroke(const std::vector<cv::Point2d>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) {
      _CX_INPUT_DATA d{pts[i].x, pts[i].y, 1.0, 0, 0, 0};
      if (i == 0)
        tool_->OnMouseLButtonDown(1, &d);
      else
        tool_->OnMouseLDrag(1, &d);
    }
    _CX_INPUT_DATA d{pts.back().x, pts.back().y, 1.0, 0, 0, 0};
    tool_->OnMouseLButtonUp(0, &d);
  }

  static bool Same(const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a != b) == 0; }

  ICXTool* tool_ = nullptr;
  std::shared_ptr<CXEMBrush> brush_;
  std::shared_ptr<ImgFile> file_;
};

TEST_F(RubpickTest, LoadsFromTheDefaultToolList) {
  EXPECT_STREQ(tool_->GetDisplayName(), "画像選択消しゴム");
  EXPECT_TRUE(tool_->isRevise());
  EXPECT_EQ(tool_->GetInputDataFlag(), CX_INPUT_DATA_IMAGE_POS);
  _CX_INPUT_DATA d{5, 5, 1, 0, 0, 0};
  EXPECT_DOUBLE_EQ(tool_->GetReviseStepSize(&d), 1.0);  // 25 % of radius 4
  brush_->SetInterval(150);
  EXPECT_DOUBLE_EQ(tool_->GetReviseStepSize(&d), 6.0);
  const cv::Mat a = tool_->GetButtonImg();
  EXPECT_EQ(a.size(), cv::Size(126, 26));
  EXPECT_EQ(a.type(), CV_8UC3);
}

TEST_F(RubpickTest, StrokeSubtractsItsDabsFromTheMaskClampedAtZero) {
  const cv::Mat before = MaskBytes(*file_);
  // Across the canvas: from unselected space through both selected bands and out again.
  const std::vector<cv::Point2d> pts = {{3.5, 20.5}, {15.2, 20.5}, {27.7, 21.0}, {44.0, 19.5}, {60.5, 20.5}};
  const uint64_t entries = file_->GetUndoHandleSize();
  ToolStroke(pts);
  ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_STREQ(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName, "画像選択消しゴム");

  // What the same dabs stamp, subtracted from the mask and clamped at 0.
  auto ref_brush = HardBrush(4);
  IplImageExt dabs;
  ASSERT_TRUE(dabs.Init(64, 48, 8, 1));
  for (const cv::Point2d& p : pts) {
    _CX_INPUT_DATA d{p.x, p.y, 1.0, 0, 0, 0};
    StampBrushDab(*ref_brush, TskPixel32{}, dabs, d);
  }
  cv::Mat want = before.clone();
  int touched = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t v = 0;
      dabs.GetMaskData(x, y, &v);
      if (v) ++touched;
      want.at<uint8_t>(y, x) = static_cast<uint8_t>(std::max(0, before.at<uint8_t>(y, x) - v));
    }
  ASSERT_GT(touched, 200);
  const cv::Mat after = MaskBytes(*file_);
  EXPECT_TRUE(Same(after, want));
  EXPECT_EQ(after.at<uint8_t>(20, 15), 0);   // under a dab's centre
  EXPECT_EQ(after.at<uint8_t>(19, 44), 0);   // 100 - 255 stops at 0
  EXPECT_EQ(after.at<uint8_t>(20, 21), 255);  // between two dabs
  EXPECT_EQ(after.at<uint8_t>(10, 20), 255);  // beyond the dab
  EXPECT_EQ(after.at<uint8_t>(20, 2), 0);     // was not selected, stays so

  file_->Undo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), before));
  file_->Redo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), after));
}

TEST_F(RubpickTest, StrokeThroughTheFacadeIsOneEntryAndUndoIsByteIdentical) {
  const RECT client{0, 0, 320, 240};  // a view, so zoom and rotation take effect
  file_->OnWindowReSize(&client);
  file_->SetViewSize(200);
  file_->SetSpindial(90);
  const cv::Mat before = MaskBytes(*file_);
  const uint64_t entries = file_->GetUndoHandleSize();
  FacadeStroke(*file_, {{12, 12}, {20, 16}, {30, 20}, {50, 28}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  const cv::Mat after = MaskBytes(*file_);
  EXPECT_EQ(after.at<uint8_t>(12, 12), 0);
  EXPECT_EQ(after.at<uint8_t>(20, 30), 0);
  EXPECT_EQ(after.at<uint8_t>(30, 12), 255);
  file_->Undo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), before));
  file_->Redo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), after));
}

TEST_F(RubpickTest, PictureBrushErasesItsPictureAndOneWithoutAPictureNothing) {
  const cv::Mat before = MaskBytes(*file_);
  // A picture brush: a 12 x 12 square of 255 (nominal radius 6).
  auto square = CreateCXImgBrush();
  const std::vector<uint8_t> data(12 * 12, 255);
  square->CreateBrush(data.data(), 12, 12, 8);
  square->SetMinAlpha(0);
  c_.AddBrush(square);
  c_.SetSelectBrush(square);
  ToolStroke({{20, 20}});
  cv::Mat want = before.clone();
  want(cv::Rect(14, 14, 12, 12)).setTo(0);
  EXPECT_TRUE(Same(MaskBytes(*file_), want));
  file_->Undo(1);
  RunCycle(*file_);
  ASSERT_TRUE(Same(MaskBytes(*file_), before));

  // Without a picture: the entry is recorded, nothing erased.
  c_.SetSelectBrush(CreateCXImgBrush());
  const uint64_t entries = file_->GetUndoHandleSize();
  ToolStroke({{20, 20}, {30, 20}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_TRUE(Same(MaskBytes(*file_), before));
  // A drag after the release belongs to no stroke.
  c_.SetSelectBrush(brush_);
  _CX_INPUT_DATA d{20, 20, 1, 0, 0, 0};
  tool_->OnMouseLDrag(1, &d);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), before));
}

TEST_F(RubpickTest, WithoutADocumentNothingIsRecorded) {
  c_.SetActiveFile(nullptr);
  const uint64_t entries = file_->GetUndoHandleSize();
  ToolStroke({{20, 20}, {30, 20}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
}

TEST_F(RubpickTest, DeselectingGivesTheCursorBackAndStopsFollowingDocuments) {
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_BRUSH);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(16, 16, &white);  // switches while selected
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);

  SelectTool("Glidepan");
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_NORMAL);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  c_.SetActiveFile(file_);
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_NORMAL);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);

  SelectTool("Rubpick");
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_BRUSH);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
}

// The document left behind is redrawn with its selection outlined: its view
// may stay in sight, and a tint left drawn there would show a tool at work
// on it.
TEST_F(RubpickTest, LeavingADocumentRedrawsItsSelectionOutlined) {
  struct Pushes : ImgFileEventListener {
    ImgFile* file = nullptr;
    std::vector<std::pair<int, RECT>> seen;  // draw type at the push, rectangle
    void OnPushUpdateData(_UPDATE_DATA* d) override { seen.emplace_back(file->GetMaskDrawType(), d->rect); }
  } pushes;
  pushes.file = file_.get();
  file_->AddEventListener(&pushes);
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(16, 16, &white);  // becomes the active one
  ASSERT_NE(other, nullptr);
  file_->DeleteEventListener(&pushes);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  ASSERT_FALSE(pushes.seen.empty());
  const auto& [type, rect] = pushes.seen.back();
  EXPECT_EQ(type, MASK_DRAW_TYPE_OUTLINE);
  EXPECT_TRUE(rect.left <= 8 && rect.top <= 8 && rect.right >= 56 && rect.bottom >= 32)
      << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
}

}  // namespace
