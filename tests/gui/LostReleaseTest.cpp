// A stroke whose release never reaches the view: the pen leaves the tablet
// while pressed, or the mouse button comes up over a modal window or another
// program. The stroke ends where its last sample was: the hovering pointer
// afterwards paints nothing, the next stroke starts on its own (no line joins
// it to the old one), and undo gives back the layer's exact bytes.

#include <cmath>
#include <functional>
#include <utility>

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "WhiteCanvasFixture.h"
#include "MainFrame.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXKeyCode.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "LayerPixels.h"

namespace {

class LostReleaseTest : public WhiteCanvasFixture {
 protected:
  void SetUp() override {
    WhiteCanvasFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    vp_ = view_->viewport();
  }

  cv::Mat LayerPixels() const { return CanvasPixelsOf(*file_, *file_->GetLayerAtIndex(0)); }
  // Sent as they are, not through QTest, whose mouse keeps its own idea of
  // the held buttons across calls.
  static void Mouse(QWidget* vp, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, at, vp->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &ev);
  }
  void Mouse(QEvent::Type type, double x, double y, Qt::MouseButton button, Qt::MouseButtons held) {
    Mouse(vp_, type, ImgToWnd(*file_, x, y), button, held);
  }
  static void Hover(QWidget* vp, double y) {
    for (int x = 60; x <= 340; x += 10) Mouse(vp, QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton);
  }
  void Hover(double y) {
    for (int x = 60; x <= 340; x += 10) Mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
  }
  bool Untouched(const cv::Mat& before, int x, int y) const {
    return LayerPixels().at<cv::Vec4b>(y, x) == before.at<cv::Vec4b>(y, x);
  }

  QWidget* vp_ = nullptr;
};

TEST_F(LostReleaseTest, PenLeavingWhilePressedEndsTheStroke) {
  const cv::Mat before = LayerPixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  SendProximity(vp_, QEvent::TabletEnterProximity);
  SendTablet(vp_, QEvent::TabletPress, ImgToWnd(*file_, 100, 60), 0.8);
  for (int x = 110; x <= 200; x += 10) SendTablet(vp_, QEvent::TabletMove, ImgToWnd(*file_, x, 60), 0.8);
  SendProximity(vp_, QEvent::TabletLeaveProximity);  // no release came
  EXPECT_FALSE(view_->GetPenInput().IsButtonDown());
  EXPECT_FALSE(Untouched(before, 150, 60));
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);

  // The mouse then crosses the canvas with no button held.
  Hover(200);
  EXPECT_TRUE(Untouched(before, 200, 200));
  EXPECT_TRUE(Untouched(before, 130, 130));  // between the stroke's end and the hover

  // The pen comes back pressed elsewhere: a stroke of its own.
  SendProximity(vp_, QEvent::TabletEnterProximity);
  SendTablet(vp_, QEvent::TabletPress, ImgToWnd(*file_, 100, 260), 0.8);
  SendTablet(vp_, QEvent::TabletMove, ImgToWnd(*file_, 140, 260), 0.8);
  SendTablet(vp_, QEvent::TabletRelease, ImgToWnd(*file_, 140, 260), 0.0);
  SendProximity(vp_, QEvent::TabletLeaveProximity);
  EXPECT_FALSE(Untouched(before, 120, 260));
  EXPECT_TRUE(Untouched(before, 150, 160));  // on the line from (200, 60) to (100, 260)
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 2);

  file_->Undo(2);
  EXPECT_EVENTUALLY(cv::norm(LayerPixels(), before, cv::NORM_INF) == 0.0);
}

TEST_F(LostReleaseTest, MouseMovingWithTheButtonUpEndsALostStroke) {
  const cv::Mat before = LayerPixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  Mouse(QEvent::MouseButtonPress, 100, 60, Qt::LeftButton, Qt::LeftButton);
  for (int x = 110; x <= 200; x += 10) Mouse(QEvent::MouseMove, x, 60, Qt::NoButton, Qt::LeftButton);
  // The release went to a modal window: the next moves come with no button.
  Hover(200);
  EXPECT_FALSE(view_->GetPenInput().IsButtonDown());
  EXPECT_FALSE(Untouched(before, 150, 60));
  EXPECT_TRUE(Untouched(before, 200, 200));
  EXPECT_TRUE(Untouched(before, 130, 130));  // between the stroke's end and the hover
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  // The late release, should it come, does nothing more.
  Mouse(QEvent::MouseButtonRelease, 300, 200, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);

  // A pen touching down while a mouse stroke is held starts its own stroke.
  Mouse(QEvent::MouseButtonPress, 100, 250, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 150, 250, Qt::NoButton, Qt::LeftButton);
  SendProximity(vp_, QEvent::TabletEnterProximity);
  SendTablet(vp_, QEvent::TabletPress, ImgToWnd(*file_, 300, 100), 0.8);
  SendTablet(vp_, QEvent::TabletMove, ImgToWnd(*file_, 320, 100), 0.8);
  SendTablet(vp_, QEvent::TabletRelease, ImgToWnd(*file_, 320, 100), 0.0);
  SendProximity(vp_, QEvent::TabletLeaveProximity);
  Mouse(QEvent::MouseButtonRelease, 150, 250, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(Untouched(before, 310, 100));
  EXPECT_TRUE(Untouched(before, 225, 175));  // on the line from (150, 250) to (300, 100)
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 3);

  file_->Undo(3);
  EXPECT_EVENTUALLY(cv::norm(LayerPixels(), before, cv::NORM_INF) == 0.0);
}

// The user switches to another document while dragging with the hand tool;
// the press belonged to the first window, so hovering over the second one
// pans nothing.
TEST_F(LostReleaseTest, SwitchingDocumentsMidDragEndsTheDrag) {
  ICXTool* hand = engine_->GetCXToolFromName("Glidepan");
  if (hand == nullptr) GTEST_SKIP() << "the hand tool plug-in is not built";
  ChildFrame* first = qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
  ASSERT_NE(first, nullptr);
  ChildFrame* second = NewWhiteDocument(300, 200);
  ASSERT_NE(second, nullptr);
  auto other = second->GetDocument()->GetImgFile();
  frame_->MdiArea()->setActiveSubWindow(first);
  ASSERT_EQ(engine_->GetActiveFile(), file_);
  engine_->SetSelectTool(hand);

  Mouse(vp_, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
  Mouse(vp_, QEvent::MouseMove, QPointF(120, 110), Qt::NoButton, Qt::LeftButton);
  frame_->MdiArea()->setActiveSubWindow(second);
  ASSERT_EQ(engine_->GetActiveFile(), other);
  cv::Point2d before;
  other->GetViewPos(&before);
  Hover(second->GetView()->viewport(), 80);
  cv::Point2d after;
  other->GetViewPos(&after);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(view_->GetPenInput().IsButtonDown());
  other.reset();
}

// The tool changes while the button is still down: from the palette, or by
// the hand tool's shift key (space) pressed during the stroke. The brush
// stroke ends where it was, and the hand tool pans nothing until it is pressed
// itself; then it pans by its own drag only.
TEST_F(LostReleaseTest, ToolChangedMidStrokeGetsNoDragWithoutAPress) {
  ICXTool* hand = engine_->GetCXToolFromName("Glidepan");
  if (hand == nullptr) GTEST_SKIP() << "the hand tool plug-in is not built";
  ICXTool* brush = engine_->GetSelectTool();
  const std::pair<const char*, std::function<void()>> switches[] = {
      {"palette", [&] { engine_->SetSelectTool(hand); }},
      {"tool-shift key", [&] { EXPECT_TRUE(engine_->OnKeyboardDown(0x20, 0)); }},
  };
  double row = 60;  // each switch strokes a row of its own
  for (const auto& [name, switch_tool] : switches) {
    SCOPED_TRACE(name);
    row += 40;
    engine_->SetSelectTool(brush);
    const cv::Mat before = LayerPixels();
    const uint64_t undo_before = file_->GetUndoHandleSize();
    cv::Point2d view_before;
    file_->GetViewPos(&view_before);

    Mouse(QEvent::MouseButtonPress, 100, row, Qt::LeftButton, Qt::LeftButton);
    for (int x = 110; x <= 200; x += 10) Mouse(QEvent::MouseMove, x, row, Qt::NoButton, Qt::LeftButton);
    switch_tool();
    ASSERT_EQ(engine_->GetSelectTool(), hand);
    EXPECT_FALSE(view_->GetPenInput().IsButtonDown());
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);  // the stroke is recorded
    EXPECT_FALSE(Untouched(before, 150, static_cast<int>(row)));
    // Dragging on with the same press moves nothing.
    for (int y = 70; y <= 200; y += 10) {
      Mouse(vp_, QEvent::MouseMove, QPointF(200, y), Qt::NoButton, Qt::LeftButton);
    }
    Mouse(vp_, QEvent::MouseButtonRelease, QPointF(200, 200), Qt::LeftButton, Qt::NoButton);
    cv::Point2d view_after;
    file_->GetViewPos(&view_after);
    EXPECT_EQ(view_after, view_before);
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);

    // A press of its own pans by its drag of 30 window pixels.
    Mouse(vp_, QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton, Qt::LeftButton);
    Mouse(vp_, QEvent::MouseMove, QPointF(180, 150), Qt::NoButton, Qt::LeftButton);
    Mouse(vp_, QEvent::MouseButtonRelease, QPointF(180, 150), Qt::LeftButton, Qt::NoButton);
    file_->GetViewPos(&view_after);
    EXPECT_NEAR(std::abs(view_after.x - view_before.x), 30.0 * 100.0 / file_->GetViewSize(), 1e-6);
    EXPECT_EQ(view_after.y, view_before.y);
    engine_->OnKeyboardUp(0x20, 0);  // ends the shift, if one was started
    file_->SetViewPos(&view_before);
  }
}

// The pen stays pressed through a tool change: the palette, a tool-shift key
// pressed during a stroke, or the shift's end putting the brush back while
// the pen still pans. As with the mouse, the incoming tool acts only from a
// press of its own: held on, the pen neither pans nor paints until it has
// been lifted.
TEST_F(LostReleaseTest, PenHeldThroughAToolChangePressesOnlyAfterLifting) {
  ICXTool* hand = engine_->GetCXToolFromName("Glidepan");
  if (hand == nullptr) GTEST_SKIP() << "the hand tool plug-in is not built";
  ICXTool* brush = engine_->GetSelectTool();
  struct Case {
    const char* name;
    ICXTool* from;
    ICXTool* to;
    std::function<void()> switch_tool;
  };
  const Case cases[] = {
      {"palette", brush, hand, [&] { engine_->SetSelectTool(hand); }},
      {"tool-shift key", brush, hand, [&] { EXPECT_TRUE(engine_->OnKeyboardDown(0x20, 0)); }},
      {"shift ended", hand, brush, [&] { engine_->SetSelectTool(brush); }},
  };
  SendProximity(vp_, QEvent::TabletEnterProximity);
  double row = 40;  // each case strokes a row of its own
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row += 50;
    engine_->SetSelectTool(c.from);
    const uint64_t undo_before = file_->GetUndoHandleSize();
    SendTablet(vp_, QEvent::TabletPress, ImgToWnd(*file_, 100, row), 0.8);
    for (int x = 110; x <= 150; x += 10) SendTablet(vp_, QEvent::TabletMove, ImgToWnd(*file_, x, row), 0.8);
    c.switch_tool();
    ASSERT_EQ(engine_->GetSelectTool(), c.to);
    EXPECT_FALSE(view_->GetPenInput().IsButtonDown());
    const uint64_t undo_switched = file_->GetUndoHandleSize();
    const cv::Mat before = LayerPixels();
    cv::Point2d view_before;
    file_->GetViewPos(&view_before);

    // Held on and moved: nothing.
    for (int y = 70; y <= 200; y += 10) SendTablet(vp_, QEvent::TabletMove, QPointF(200, y), 0.8);
    SendTablet(vp_, QEvent::TabletRelease, QPointF(200, 200), 0.0);
    cv::Point2d view_after;
    file_->GetViewPos(&view_after);
    EXPECT_EQ(view_after, view_before);
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_switched);
    EXPECT_EQ(cv::norm(LayerPixels(), before, cv::NORM_INF), 0.0);

    // Lifted and pressed again: the new tool acts.
    SendTablet(vp_, QEvent::TabletPress, QPointF(150, 150), 0.8);
    SendTablet(vp_, QEvent::TabletMove, QPointF(180, 150), 0.8);
    SendTablet(vp_, QEvent::TabletRelease, QPointF(180, 150), 0.0);
    file_->GetViewPos(&view_after);
    if (c.to == hand) {
      EXPECT_NEAR(std::abs(view_after.x - view_before.x), 30.0 * 100.0 / file_->GetViewSize(), 1e-6);
      EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);  // the brush stroke only
    } else {
      EXPECT_EQ(view_after, view_before);
      EXPECT_EQ(file_->GetUndoHandleSize(), undo_switched + 1);
      EXPECT_GT(cv::norm(LayerPixels(), before, cv::NORM_INF), 0.0);
    }
    engine_->OnKeyboardUp(0x20, 0);  // ends the shift, if one was started
    file_->SetViewPos(&view_before);
  }
  SendProximity(vp_, QEvent::TabletLeaveProximity);
}

// A shortcut pressed while the pen is still down: Ctrl+Z, or "h" that
// mirrors the view. The stroke ends where it was before the command acts:
// undo takes it back whole (redo gives it back as drawn), and the pen held
// on paints nothing more, neither on nor across the mirrored view.
TEST_F(LostReleaseTest, ShortcutPressedMidStrokeEndsTheStrokeFirst) {
  for (const char* name : {"Backstep", "Sidewend"}) {
    if (CXCommandMG::GetCommandID(name) < 0) GTEST_SKIP() << name << " is not built";
  }
  auto run_key = [&](unsigned key, unsigned mods) {
    EXPECT_TRUE(engine_->OnKeyboardDown(key, mods));
    EXPECT_EVENTUALLY(engine_->GetRunningCommand() == nullptr);
    engine_->OnKeyboardUp(key, mods);
  };
  SendProximity(vp_, QEvent::TabletEnterProximity);
  const struct {
    const char* name;
    unsigned key, mods;
    bool undoes;
  } cases[] = {{"undo", 'z', CX_KEY_MOD_CTRL, true}, {"mirror", 'h', 0, false}};
  int row = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row += 80;
    const cv::Mat before = LayerPixels();
    const uint64_t undo_before = file_->GetUndoHandleSize();
    const QPoint start = ImgToWnd(*file_, 100, row);
    SendTablet(vp_, QEvent::TabletPress, start, 0.8);
    for (int dx = 10; dx <= 100; dx += 10) SendTablet(vp_, QEvent::TabletMove, start + QPoint(dx, 0), 0.8);
    run_key(c.key, c.mods);
    EXPECT_EQ(file_->GetUndoHandleSize(), c.undoes ? undo_before : undo_before + 1);
    if (c.undoes) {
      EXPECT_EVENTUALLY(cv::norm(LayerPixels(), before, cv::NORM_INF) == 0.0);
    }
    const cv::Mat at_key = LayerPixels();
    for (int dx = 110; dx <= 200; dx += 10) SendTablet(vp_, QEvent::TabletMove, start + QPoint(dx, 0), 0.8);
    SendTablet(vp_, QEvent::TabletRelease, start + QPoint(200, 0), 0.0);
    EXPECT_EQ(file_->GetUndoHandleSize(), c.undoes ? undo_before : undo_before + 1);
    EXPECT_EQ(cv::norm(LayerPixels(), at_key, cv::NORM_INF), 0.0);

    if (c.undoes) {
      file_->Redo(1);
      EXPECT_EVENTUALLY(!Untouched(before, 100, row) && !Untouched(before, 200, row));
      EXPECT_TRUE(Untouched(before, 250, row));  // held on after the undo
    } else {
      EXPECT_FALSE(Untouched(before, 150, row));
      run_key(c.key, c.mods);  // the view back as it was
    }
  }
  SendProximity(vp_, QEvent::TabletLeaveProximity);
}

}  // namespace
