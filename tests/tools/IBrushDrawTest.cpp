// The brush-tool base: dab spacing for the input smoothing, the cursor and
// the brush selection kept in the parameter register, the brush-size popup.
#include <cstring>

#include "IBrushDraw.h"
#include "ToolFixture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/ICXBrushPopupWnd.h"

namespace {

class TestBrushTool : public IBrushDraw {
 public:
  TestBrushTool() { std::strcpy(m_name, "TestBrushTool"); }
};

class RecordingPopup : public ICXBrushPopupWnd {
 public:
  void ShowPopup() override { ++shown; }
  void SetBrush(std::shared_ptr<CXBrush> b) override { brush = b; }
  int shown = 0;
  std::shared_ptr<CXBrush> brush;
};

class IBrushDrawTest : public ToolFixture {
 protected:
  // Two brushes in the selected group; the second is selected.
  void AddBrushes() {
    if (c_.GetSelectBrushGroupIndex() < 0) GTEST_SKIP() << "no brush group";
    for (int r : {20, 4}) {
      auto b = CreateCXEMBrush();
      b->SetOrgRadius(r);
      b->SetRadius(r);
      c_.AddBrush(b);
    }
    c_.SetSelectBrush(c_.GetBrushSize() - 1);
  }
};

TEST_F(IBrushDrawTest, StepSizeIsTheBrushSpacingButAtLeastOnePixel) {
  TestBrushTool t;
  _CX_INPUT_DATA d{5, 5, 1, 0, 0, 0};
  EXPECT_EQ(t.GetReviseStepSize(&d), 1.0);  // no facade
  t.SetCanvex(&c_);
  auto b = CreateCXEMBrush();
  b->SetOrgRadius(20);
  b->SetRadius(20);
  b->SetMinRadius(0);
  b->SetInterval(50);
  c_.SetSelectBrush(b);
  if (c_.GetSelectBrush() != b) GTEST_SKIP() << "brush selection needs a group";
  EXPECT_DOUBLE_EQ(t.GetReviseStepSize(&d), 10.0);
  d.p = 0.5;  // the radius follows the pressure, the spacing with it
  EXPECT_DOUBLE_EQ(t.GetReviseStepSize(&d), 5.0);
  b->SetInterval(1);
  EXPECT_EQ(t.GetReviseStepSize(&d), 1.0);
  EXPECT_TRUE(t.isRevise());
  EXPECT_EQ(t.GetInputDataFlag(), CX_INPUT_DATA_IMAGE_POS);
}

TEST_F(IBrushDrawTest, SelectionIsStoredAndRestoredAndBadValuesAreIgnored) {
  AddBrushes();
  TestBrushTool t;
  t.SetCanvex(&c_);
  t.OnSelect();
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_BRUSH);
  const int chosen = c_.GetSelectBrushIndex();
  t.OnNeutral();
  EXPECT_EQ(c_.GetCXCursor(), CX_CURSOR_NORMAL);
  std::string v;
  ASSERT_TRUE(c_.ReadFromParamRegister(&t, "brush_index", v));
  EXPECT_EQ(v, std::to_string(chosen));

  c_.SetSelectBrush(0);
  t.OnSelect();
  EXPECT_EQ(c_.GetSelectBrushIndex(), chosen);

  // A stored value that names no brush keeps the brush in hand, and with
  // none in hand the tool takes the group's first brush.
  ASSERT_GE(c_.GetBrushSize(), 2);
  for (const char* bad : {"999", "-5", "-1", "1x", "", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(c_.WriteToParamRegister(&t, "brush_index", bad));
    ASSERT_TRUE(c_.WriteToParamRegister(&t, "brush_group_index", bad));
    c_.SetSelectBrush(1);
    t.OnSelect();
    EXPECT_EQ(c_.GetSelectBrushIndex(), 1);
    c_.SetSelectBrush(std::shared_ptr<CXBrush>());
    ASSERT_EQ(c_.GetSelectBrush(), nullptr);
    t.OnSelect();
    EXPECT_EQ(c_.GetSelectBrushIndex(), 0);
  }
}

TEST_F(IBrushDrawTest, RightClickShowsTheBrushPopupOnlyWithADocument) {
  AddBrushes();
  TestBrushTool t;
  t.SetCanvex(&c_);
  RecordingPopup popup;
  c_.SetBrushPopupWnd(&popup);
  POINT pt{3, 4};
  t.OnMouseRButtonUp(0, &pt);
  EXPECT_EQ(popup.shown, 0);
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  ASSERT_NE(c_.CreateNewFile(8, 8, &white), nullptr);
  t.OnMouseRButtonUp(0, &pt);
  EXPECT_EQ(popup.shown, 1);
  EXPECT_EQ(popup.brush, c_.GetSelectBrush());
  c_.SetBrushPopupWnd(nullptr);
}

}  // namespace
