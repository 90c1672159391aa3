// The canvas view's 100 ms timer builds a frame only when something it shows
// changed: an idle view builds none, and every kind of change still brings
// a frame that shows what a frame drawn on request shows.

#include <functional>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include "WhiteCanvasFixture.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/UpdateData.h"

namespace {

constexpr unsigned kKeyEnter = 13;

class IdleFrameTest : public WhiteCanvasFixture {
 protected:
  QPoint Wnd(double x, double y) const { return ImgToWnd(*file_, x, y); }

  void Drag(QPoint from, QPoint to) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(vp, from + (to - from) * i / 4);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
  }

  // Frames the view takes over several ticks, once it has taken none for a
  // quarter of a second: the frames under way and the tick after them are
  // in, however long a loaded machine takes over them. A view that never
  // falls quiet is counted after five seconds.
  unsigned long FramesWhileIdle() {
    QElapsedTimer settling;
    settling.start();
    unsigned long seen;
    do {
      seen = view_->FrameSerial();
      QTest::qWait(250);
    } while (view_->FrameSerial() != seen && settling.elapsed() < 5000);
    const unsigned long before = view_->FrameSerial();
    QTest::qWait(450);
    return view_->FrameSerial() - before;
  }

  // The frame shown matches one drawn on request now: nothing was missed.
  void ExpectShownFrameIsCurrent(const char* what) {
    const QImage shown = view_->LastFrame();
    ASSERT_TRUE(WaitForFrame(view_)) << what;
    EXPECT_TRUE(shown == view_->LastFrame()) << what << ": the view shows a stale frame";
  }
};

TEST_F(IdleFrameTest, AnIdleViewBuildsNoFrame) {
  EXPECT_EQ(FramesWhileIdle(), 0u);
  // With the ellipse selection's frame drawn over the canvas too: the
  // overlay drawn again the same is no change.
  engine_->SetSelectTool(engine_->GetCXToolFromName("Ovalpick"));
  Drag(Wnd(100, 80), Wnd(220, 160));
  ASSERT_TRUE(WaitForFrame(view_));
  EXPECT_EQ(FramesWhileIdle(), 0u);
}

// Each change brings a frame of its own (through the view's listeners or the
// timer's check), the view then falls quiet, and what it shows is what a
// frame drawn on request shows.
TEST_F(IdleFrameTest, EveryChangeBringsItsFrameAndThenTheViewFallsQuiet) {
  ICXTool* oval = engine_->GetCXToolFromName("Ovalpick");
  ASSERT_NE(oval, nullptr);
  const std::shared_ptr<IImgLayer> layer = file_->GetSelectLayer().lock();
  ASSERT_NE(layer, nullptr);
  QWidget* vp = view_->viewport();
  const auto SetVisible = [&](bool visible, bool tell_document) {
    layer->SetVisible(visible);
    const std::shared_ptr<IImgLayer> parent = layer->GetParentLayer().lock();
    _UPDATE_DATA* own = parent->CreateUpdateData();
    own->whole_area = true;
    parent->PushUpdateData(own);
    if (!tell_document) return;
    _UPDATE_DATA* doc = file_->CreateUpdateData();
    doc->whole_area = true;
    file_->PushUpdateData(doc);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a brush stroke", [&] { Drag(Wnd(100, 100), Wnd(200, 120)); }},
      {"an undo", [&] { file_->Undo(1); }},
      {"a redo", [&] { file_->Redo(1); }},
      // An edit through the history, as a tool's edit records it.
      {"a painted block", [&] { PaintBlock(file_, RECT{20, 20, 60, 50}, TskPixel32{0xFFFF0000u}); }},
      // As the layers pane's eye does it; shown again through the group's
      // record alone.
      {"the layer hidden", [&] { SetVisible(false, true); }},
      {"the layer shown again", [&] { SetVisible(true, false); }},
      {"a zoom step", [&] { view_->ZoomStep(false, QPointF(vp->width() / 2.0, vp->height() / 2.0)); }},
      {"a scroll", [&] { view_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"the window resized", [&] { child_->resize(child_->width() - 60, child_->height() - 40); }},
      {"the view mirrored", [&] { EXPECT_TRUE(engine_->RunCommand("Sidewend", nullptr)); }},
      {"an ellipse dragged",
       [&] {
         engine_->SetSelectTool(oval);
         Drag(Wnd(60, 60), Wnd(180, 140));
       }},
      {"its corner dragged", [&] { Drag(Wnd(180, 140), Wnd(240, 200)); }},
      // The frame of the ellipse goes with no event the view hears of.
      {"the brush picked again", [&] { engine_->SetSelectTool(ink_); }},
      {"a new ellipse dragged",
       [&] {
         engine_->SetSelectTool(oval);
         Drag(Wnd(80, 70), Wnd(200, 150));
       }},
      {"the ellipse added to the selection", [&] { engine_->OnKeyboardDown(kKeyEnter, 0); }},
      {"a click without a drag", [&] { Drag(Wnd(300, 250), Wnd(300, 250)); }},
      // An empty ellipse is dropped with no record pushed anywhere.
      {"the empty ellipse entered", [&] { engine_->OnKeyboardDown(kKeyEnter, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned long before = view_->FrameSerial();
    const QImage old_frame = view_->LastFrame();
    c.change();
    ASSERT_EVENTUALLY(view_->FrameSerial() > before);
    EXPECT_EQ(FramesWhileIdle(), 0u);
    EXPECT_FALSE(view_->LastFrame() == old_frame) << "the change shows on the canvas";
    ExpectShownFrameIsCurrent(c.name);
  }
}

}  // namespace
