// The tool options pane with the brush tool: its "不透明度" slider and
// "合成モード" list change the next stroke, the options flow in rows of 48
// pixels, labels show whole, and another tool replaces them.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "BrushGuiFixture.h"
#include "canvex/CXEMBrush.h"
#include "panes/CToolEditWnd.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CLabelComboBox.h"

namespace {

class ToolEditPaneTest : public BrushGuiTest {
 protected:
  void SetUp() override {
    BrushGuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    pane_ = frame_->GetToolEditWnd();
    ASSERT_NE(pane_, nullptr);
    ASSERT_EQ(pane_->Frame()->Controls().size(), 2u);
    opacity_ = qobject_cast<CEditSliderCtrl*>(pane_->Frame()->Controls()[0]);
    blend_ = qobject_cast<CLabelComboBox*>(pane_->Frame()->Controls()[1]);
    ASSERT_TRUE(opacity_ && blend_);
  }

  CToolEditWnd* pane_ = nullptr;
  CEditSliderCtrl* opacity_ = nullptr;
  CLabelComboBox* blend_ = nullptr;
};

TEST_F(ToolEditPaneTest, BrushToolShowsItsOpacityAndBlendMode) {
  EXPECT_EQ(opacity_->Label()->text(), "不透明度");
  EXPECT_EQ(opacity_->GetMin(), 0);
  EXPECT_EQ(opacity_->GetMax(), 100);
  EXPECT_EQ(opacity_->GetValue(), 100);
  EXPECT_EQ(blend_->Label()->text(), "合成モード");
  EXPECT_EQ(blend_->ComboBox()->currentText(), "通常");
  EXPECT_GT(blend_->ComboBox()->count(), 10);
  Shot(pane_, "tool_options_pane");
}

TEST_F(ToolEditPaneTest, OptionsFlowInRowsOf48Pixels) {
  pane_->setFloating(true);
  struct Case {
    int width;
    QPoint combo_at;
  };
  const int slider_w = opacity_->width();
  for (const Case& c : {Case{slider_w + blend_->width() + 10, QPoint(slider_w, 0)}, Case{slider_w + 50, QPoint(0, 48)},
                        Case{100, QPoint(0, 48)}}) {
    pane_->Frame()->resize(c.width, 200);
    ASSERT_EVENTUALLY(blend_->pos() == c.combo_at);
    EXPECT_EQ(opacity_->pos(), QPoint(0, 0));
    EXPECT_EQ(opacity_->height(), 48);
    EXPECT_EQ(blend_->height(), 48);
  }
}

// A tool's option may be named at length: the label shows its whole text
// and the slider starts after it.
TEST_F(ToolEditPaneTest, ALongOptionLabelShowsWhole) {
  CToolEditFrame* frame = pane_->Frame();
  frame->ClearAllCtrl();
  int value = 5;
  frame->AddTrackbar("ブラシの最小サイズの倍率", 0, 10, 5, &value);
  ASSERT_EQ(frame->Controls().size(), 1u);
  auto* slider = qobject_cast<CEditSliderCtrl*>(frame->Controls()[0]);
  ASSERT_NE(slider, nullptr);
  const QLabel* label = slider->Label();
  const int text_w = label->fontMetrics().horizontalAdvance(label->text());
  EXPECT_GT(text_w, 50);
  EXPECT_GE(label->width(), text_w);
  EXPECT_GE(slider->Slider()->x(), label->x() + text_w);
  frame->ClearAllCtrl();
}

TEST_F(ToolEditPaneTest, OpacityLimitsTheNextStroke) {
  auto brush = std::dynamic_pointer_cast<CXEMBrush>(engine_->GetSelectBrush());
  ASSERT_NE(brush, nullptr);
  brush->SetOrgRadius(8);
  brush->SetHardness(100);
  brush->SetInterval(10);
  // 50 typed into the number box.
  QLineEdit* box = opacity_->NumberBox();
  box->selectAll();
  QTest::keyClicks(box, "50");
  EXPECT_EQ(opacity_->Slider()->value(), 50);
  Stroke(100, 60, 340, 2);
  double max_alpha = 0;
  cv::minMaxLoc(LayerAlpha(), nullptr, &max_alpha);
  EXPECT_GE(max_alpha, 127);
  EXPECT_LE(max_alpha, 128);
  // Back to 100 with the step-up buttons: the next stroke is opaque.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(reinterpret_cast<QWidget*>(opacity_->StepUpButton()), Qt::LeftButton);
  EXPECT_EQ(opacity_->GetValue(), 100);
  Stroke(200, 60, 340, 2);
  EXPECT_EQ(LayerAlpha().at<uint8_t>(200, 200), 255);
  EXPECT_LE(LayerAlpha().at<uint8_t>(100, 200), 128);  // the first stroke as it was
}

TEST_F(ToolEditPaneTest, BlendModeChangesTheNextStroke) {
  // A white layer under blue paint: normal lays blue, difference yellow.
  PaintBlock(file_, RECT{0, 0, 400, 300}, tskPixel32(255, 255, 255, 255));
  Stroke(80);
  cv::Vec4b p = LayerPixels().at<cv::Vec4b>(80, 200);
  EXPECT_EQ(p, cv::Vec4b(255, 0, 0, 255));  // BGRA blue
  QComboBox* combo = blend_->ComboBox();
  const int difference = combo->findText(QStringLiteral("差の絶対値"));
  ASSERT_GE(difference, 0);
  combo->setFocus();
  while (combo->currentIndex() < difference) QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentIndex(), difference);
  Stroke(200);
  p = LayerPixels().at<cv::Vec4b>(200, 200);
  EXPECT_EQ(p, cv::Vec4b(0, 255, 255, 255));  // BGRA yellow
  EXPECT_EQ(LayerPixels().at<cv::Vec4b>(80, 200), cv::Vec4b(255, 0, 0, 255));
}

TEST_F(ToolEditPaneTest, AnotherToolReplacesTheOptions) {
  ICXTool* pan = engine_->GetCXToolFromName("Glidepan");
  if (pan == nullptr) GTEST_SKIP() << "the hand tool plug-in is not built";
  QLineEdit* box = opacity_->NumberBox();
  box->selectAll();
  QTest::keyClicks(box, "30");
  engine_->SetSelectTool(pan);
  EXPECT_TRUE(pane_->Frame()->Controls().empty());
  engine_->SetSelectTool(ink_);
  ASSERT_EQ(pane_->Frame()->Controls().size(), 2u);
  auto* again = qobject_cast<CEditSliderCtrl*>(pane_->Frame()->Controls()[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetValue(), 30);  // the tool kept its setting
  // Selecting the same tool again leaves the controls alone.
  engine_->SetSelectTool(ink_);
  EXPECT_EQ(pane_->Frame()->Controls()[0], again);
}

}  // namespace
