// The pen's buttons and the pen beside the canvas: the side button is the
// right button (the brush tool's size popup), a side button let go while the
// tip presses goes on with the stroke, and the pen over a scroll bar is left
// to the bar (Qt then makes mouse events of it, as for any widget).

#include <QScrollBar>

#include "MainFrame.h"
#include "WhiteCanvasFixture.h"
#include "canvex/Canvex.h"
#include "dialogs/CBrushPopupWnd.h"

namespace {

class PenButtonsTest : public WhiteCanvasFixture {
 protected:
  QPoint Wnd(double x, double y) const { return ImgToWnd(*file_, x, y); }
  // The layer's alpha at an image point once the view has drawn the stroke.
  int InkAt(int x, int y) {
    EXPECT_TRUE(WaitForFrame(view_));
    TskPixel32 p{};
    file_->GetDrawImgPixel(x, y, &p);
    return 255 - p.r;
  }
};

TEST_F(PenButtonsTest, SideButtonOpensTheBrushSizePopupLikeTheRightMouseButton) {
  CBrushPopupWnd* popup = frame_->GetBrushPopup();
  ASSERT_NE(popup, nullptr);
  QWidget* vp = view_->viewport();
  const uint64_t entries = file_->GetUndoHandleSize();
  SendProximity(vp, QEvent::TabletEnterProximity);
  // Hovering over the canvas, the side button clicked.
  SendTabletButton(vp, QEvent::TabletMove, Wnd(250, 200), 0.0, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(SendTabletButton(vp, QEvent::TabletPress, Wnd(250, 200), 0.0, Qt::RightButton, Qt::RightButton));
  EXPECT_TRUE(SendTabletButton(vp, QEvent::TabletRelease, Wnd(250, 200), 0.0, Qt::RightButton, Qt::NoButton));
  ASSERT_EVENTUALLY(popup->isVisible());
  EXPECT_EQ(popup->Brush(), engine_->GetSelectBrush());
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);  // it paints nothing
  popup->hide();
  SendProximity(vp, QEvent::TabletLeaveProximity);
}

TEST_F(PenButtonsTest, SideButtonLetGoUnderThePressedTipKeepsTheStroke) {
  QWidget* vp = view_->viewport();
  const uint64_t entries = file_->GetUndoHandleSize();
  SendProximity(vp, QEvent::TabletEnterProximity);
  SendTablet(vp, QEvent::TabletPress, Wnd(100, 150), 0.8);
  SendTablet(vp, QEvent::TabletMove, Wnd(150, 150), 0.8);
  // The lower side button pressed and let go half way, the tip still down.
  SendTabletButton(vp, QEvent::TabletPress, Wnd(150, 150), 0.8, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
  SendTabletButton(vp, QEvent::TabletRelease, Wnd(150, 150), 0.8, Qt::MiddleButton, Qt::LeftButton);
  for (int x = 160; x <= 300; x += 10) SendTablet(vp, QEvent::TabletMove, Wnd(x, 150), 0.8);
  SendTablet(vp, QEvent::TabletRelease, Wnd(300, 150), 0.0);
  SendProximity(vp, QEvent::TabletLeaveProximity);
  // One stroke, unbroken.
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  for (int x : {120, 155, 200, 280}) EXPECT_GT(InkAt(x, 150), 128) << x;
}

TEST_F(PenButtonsTest, PenOverAScrollBarIsLeftToTheBar) {
  const uint64_t entries = file_->GetUndoHandleSize();
  QScrollBar* bars[] = {view_->horizontalScrollBar(), view_->verticalScrollBar()};
  for (QScrollBar* bar : bars) {
    const QPoint on_bar = bar->rect().center();
    SendAppProximity(QEvent::TabletEnterProximity);
    EXPECT_FALSE(SendTablet(bar, QEvent::TabletPress, on_bar, 0.8)) << bar->orientation();
    EXPECT_FALSE(SendTablet(bar, QEvent::TabletMove, on_bar + QPoint(5, 5), 0.8)) << bar->orientation();
    EXPECT_FALSE(SendTablet(bar, QEvent::TabletRelease, on_bar + QPoint(5, 5), 0.0)) << bar->orientation();
    SendAppProximity(QEvent::TabletLeaveProximity);
  }
  // The scroll area's own frame, beside the canvas, is not the canvas either.
  SendAppProximity(QEvent::TabletEnterProximity);
  EXPECT_FALSE(SendTablet(view_, QEvent::TabletPress, QPointF(0, 0), 0.8));
  SendTablet(view_, QEvent::TabletRelease, QPointF(0, 0), 0.0);
  SendAppProximity(QEvent::TabletLeaveProximity);
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
}

}  // namespace
