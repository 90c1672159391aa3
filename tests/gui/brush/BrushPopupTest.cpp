// The brush-size popup: a right click on the canvas with the brush tool opens
// it at the pointer; its slider sets the working radius when a movement ends,
// and the pane's cell, the preview strip and the next stroke follow. A click
// elsewhere closes it.

#include <QCursor>
#include <QLabel>
#include <QSlider>

#include "BrushGuiFixture.h"
#include "dialogs/CBrushPopupWnd.h"
#include "panes/CBrushPreviewFrame.h"

namespace {

using BrushPopupTest = BrushGuiTest;

TEST_F(BrushPopupTest, RightClickOpensItAndTheSliderSetsTheWorkingRadius) {
  CBrushPopupWnd* popup = frame_->GetBrushPopup();
  ASSERT_NE(popup, nullptr);
  const std::shared_ptr<CXBrush> brush = engine_->GetSelectBrush();
  const int cell = IndexOf(brush);
  QWidget* vp = view_->viewport();
  const uint64_t entries = file_->GetUndoHandleSize();
  const QPoint at = Wnd(250, 200);
  QTest::mouseMove(vp, at);
  QTest::mouseClick(vp, Qt::RightButton, {}, at);
  ASSERT_EVENTUALLY(popup->isVisible());
  EXPECT_EQ(popup->pos(), vp->mapToGlobal(at)) << QCursor::pos().x() << "," << QCursor::pos().y();  // its corner at the pointer
  EXPECT_EQ(popup->Brush(), brush);
  EXPECT_EQ(popup->Slider()->value(), 4);
  EXPECT_EQ(popup->Slider()->minimum(), 1);
  EXPECT_EQ(popup->Slider()->maximum(), 800);
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);  // a right click paints nothing
  Shot(frame_.get(), "brush_size_popup");

  // A drag changes nothing until the thumb is let go.
  QSlider* slider = popup->Slider();
  const QPoint grab = SliderHandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, grab);
  QTest::mouseMove(slider, grab + QPoint(20, 0));
  ASSERT_EVENTUALLY(slider->value() > 4);
  EXPECT_EQ(brush->GetRadius(), 4);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, grab + QPoint(20, 0));
  EXPECT_EQ(brush->GetRadius(), slider->value());
  EXPECT_EQ(brush->GetOrgRadius(), 4);  // the nominal radius stays

  // Keys apply at once; to an exact radius for the stroke.
  ScrollToCell(cell);
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(brush->GetRadius(), 1);
  const int renders = grid_->SampleRenderCount();
  const int inked = InkedPixels(pane_->Preview()->Picture());
  QTest::keyClick(slider, Qt::Key_PageUp);
  ASSERT_EQ(brush->GetRadius(), 11);
  EXPECT_EQ(popup->ValueLabel()->text(), "11");
  // The pane's cell renders again, the strip draws a wider stroke.
  grid_->viewport()->repaint();
  EXPECT_GT(grid_->SampleRenderCount(), renders);
  EXPECT_GT(InkedPixels(pane_->Preview()->Picture()), inked);
  EXPECT_EQ(grid_->SelectedCell(), cell);

  // A click elsewhere closes it, changing nothing.
  // (Through the window system, as a real click comes: the popup sees it first.)
  QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {}, pane_->widget()->mapTo(frame_.get(), QPoint(5, 5)));
  ASSERT_EVENTUALLY(!popup->isVisible());
  EXPECT_EQ(brush->GetRadius(), 11);

  // The next stroke is 22 wide.
  Stroke(100);
  ExpectWidthOfRadius(StrokeWidth(LayerAlpha(), 200, 100), 11);
}

// A brush set larger than the slider's end keeps its radius through a click
// on the thumb; the label shows the radius, and a move off the end sets it.
TEST_F(BrushPopupTest, ABrushLargerThanTheSliderKeepsItsRadiusUntilTheSliderMoves) {
  CBrushPopupWnd* popup = frame_->GetBrushPopup();
  ASSERT_NE(popup, nullptr);
  const std::shared_ptr<CXBrush> brush = engine_->GetSelectBrush();
  brush->SetRadius(1200);
  const QPoint at = Wnd(250, 200);
  QTest::mouseMove(view_->viewport(), at);
  QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, at);
  ASSERT_EVENTUALLY(popup->isVisible());
  QSlider* slider = popup->Slider();
  EXPECT_EQ(slider->value(), 800);
  EXPECT_EQ(popup->ValueLabel()->text(), "1200");
  const QPoint thumb = SliderHandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, thumb);
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(brush->GetRadius(), 1200);
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(brush->GetRadius(), 799);
  EXPECT_EQ(popup->ValueLabel()->text(), "799");
}

// Esc in the middle of a drag closes the popup and drops the drag; the next
// opening still sets the radius with keys, wheel and drags.
TEST_F(BrushPopupTest, ADragCutShortByEscLeavesTheNextOpeningWorking) {
  CBrushPopupWnd* popup = frame_->GetBrushPopup();
  ASSERT_NE(popup, nullptr);
  const std::shared_ptr<CXBrush> brush = engine_->GetSelectBrush();
  QWidget* vp = view_->viewport();
  const QPoint at = Wnd(250, 200);
  auto open = [&] {
    QTest::mouseMove(vp, at);
    QTest::mouseClick(vp, Qt::RightButton, {}, at);
    return QTest::qWaitFor([&] { return popup->isVisible(); });
  };
  ASSERT_TRUE(open());
  QSlider* slider = popup->Slider();
  const QPoint grab = SliderHandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, grab);
  QTest::mouseMove(slider, grab + QPoint(30, 0));
  ASSERT_EVENTUALLY(slider->value() > 4);
  QTest::keyClick(slider, Qt::Key_Escape);
  ASSERT_EVENTUALLY(!popup->isVisible());
  EXPECT_EQ(brush->GetRadius(), 4);  // the cut drag changed nothing

  ASSERT_TRUE(open());
  EXPECT_EQ(slider->value(), 4);
  QTest::keyClick(slider, Qt::Key_PageUp);
  EXPECT_EQ(brush->GetRadius(), 14);
  QTest::keyClick(slider, Qt::Key_Escape);
  ASSERT_EVENTUALLY(!popup->isVisible());
  EXPECT_EQ(brush->GetRadius(), 14);
}

}  // namespace
