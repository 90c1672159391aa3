// A painting session while the view's drawing thread renders: brush strokes
// from the mouse and the pen, zoom, rotation and scrolling between them,
// undo, and closing the document while a drawing job may be running. Nothing
// waits for frames between the events, so the GUI thread edits the document
// while the drawing thread composes it. Also run under ThreadSanitizer by
// `make tsan`.

#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

using PaintSessionThreads = GuiFixture;

void Wheel(QWidget* vp, int delta) {
  QWheelEvent ev(QPointF(80, 80), vp->mapToGlobal(QPointF(80, 80)), QPoint(), QPoint(0, delta),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &ev);
}

// A drag of the bar's thumb, as the user scrolls.
void DragThumb(QScrollBar* bar, int to) {
  bar->setSliderDown(true);
  bar->setSliderPosition(to);
  bar->setSliderDown(false);
}

void MouseStroke(QWidget* vp, const ImgFile& file, double y) {
  QTest::mousePress(vp, Qt::LeftButton, {}, ImgToWnd(file, 60, y));
  for (int x = 70; x <= 300; x += 10) QTest::mouseMove(vp, ImgToWnd(file, x, y + (x % 20)));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, ImgToWnd(file, 300, y));
}

void PenStroke(QWidget* vp, const ImgFile& file, double y) {
  SendProximity(vp, QEvent::TabletEnterProximity);
  SendTablet(vp, QEvent::TabletPress, ImgToWnd(file, 60, y), 0.5);
  for (int x = 70; x <= 300; x += 10) {
    SendTablet(vp, QEvent::TabletMove, ImgToWnd(file, x, y), 0.3 + x / 500.0, 20, -10);
  }
  SendTablet(vp, QEvent::TabletRelease, ImgToWnd(file, 300, y), 0.0);
  SendProximity(vp, QEvent::TabletLeaveProximity);
}

TEST_F(PaintSessionThreads, StrokesViewChangesUndoAndCloseWhileDrawing) {
  if (SelectInkstroke() == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  for (int round = 0; round < 3; ++round) {
    ChildFrame* child = NewWhiteDocument(400, 300);
    ASSERT_NE(child, nullptr);
    auto file = child->GetDocument()->GetImgFile();
    CanvasView* view = child->GetView();
    QWidget* vp = view->viewport();
    const uint64_t undo_before = file->GetUndoHandleSize();
    for (int s = 0; s < 3; ++s) {
      MouseStroke(vp, *file, 40 + 80 * s);
      PenStroke(vp, *file, 70 + 80 * s);
      // The view changes while the strokes' frames are still being drawn.
      Wheel(vp, s % 2 == 0 ? 120 : -120);
      file->SetSpindial(20.0 * (s + round));
      file->SetSidewend(s == 1);
      DragThumb(view->horizontalScrollBar(), 30 * s - 20);
      DragThumb(view->verticalScrollBar(), 10 - 15 * s);
      QCoreApplication::processEvents();
    }
    // Strokes that the view changes moved off the canvas may leave no entry.
    const uint64_t painted = file->GetUndoHandleSize();
    EXPECT_GT(painted, undo_before);
    QTest::keyClick(frame_->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->GetUndoHandleSize() == painted - 1; }, 5000));
    EXPECT_TRUE(WaitForFrame(view));

    // One more stroke, then the window closes with its frame still asked for.
    MouseStroke(vp, *file, 150);
    view->RequestFrame();
    file.reset();
    child->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(engine_->GetImgFileCount(), 0u);
  }
  qApp->removeEventFilter(&hook);
}

}  // namespace
