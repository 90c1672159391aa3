// The scrolling base of the panes' lists: step sizes, when bars show, the
// wheel, bar clicks, clamping and drawing in content coordinates.

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "widgets/CScrollWnd.h"

namespace {

// A list whose content is white with one red square at (0, 400).
class RedSquareList : public CScrollWnd {
 public:
  RedSquareList() { setFrameShape(QFrame::NoFrame); }

 protected:
  void OnDraw(QPainter& painter) override { painter.fillRect(QRect(0, 400, 10, 10), Qt::red); }
};

// A shown list of w x h pixels with the given content size.
struct ShownList {
  ShownList(int w, int h, QSize total) {
    list.resize(w, h);
    list.show();
    list.SetScrollSizes(total);
  }
  RedSquareList list;
};

bool SendWheel(QWidget* w, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF pos(10, 10);
  QWheelEvent ev(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                 Qt::NoScrollPhase, false);
  ev.setAccepted(false);
  QApplication::sendEvent(w, &ev);
  return ev.isAccepted();
}

TEST(ScrollWnd, StepSizesAndBars) {
  RedSquareList probe;
  const int bar_w = probe.verticalScrollBar()->sizeHint().width();
  const int bar_h = probe.horizontalScrollBar()->sizeHint().height();
  struct Case {
    QSize total;
    QSize page, line;
    bool h, v;
    int max_x, max_y;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, false, false, 0, 0},
      {{100, 1000}, {10, 100}, {1, 10}, false, true, 0, 700},
      {{-100, -1000}, {10, 100}, {1, 10}, false, true, 0, 700},
      {{1000, 100}, {100, 10}, {10, 1}, true, false, 800, 0},
      // The vertical bar takes width the content then lacks.
      {{200 - bar_w + 1, 1000}, {(200 - bar_w + 1) / 10, 100}, {(200 - bar_w + 1) / 100, 10}, true, true, 1,
       1000 - (300 - bar_h)},
      // The horizontal bar takes height the content then lacks.
      {{1000, 300 - bar_h + 1}, {100, (300 - bar_h + 1) / 10}, {10, (300 - bar_h + 1) / 100}, true, true,
       1000 - (200 - bar_w), 1},
      // The content fits exactly: no bar.
      {{200, 300}, {20, 30}, {2, 3}, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    ShownList s(200, 300, c.total);
    SCOPED_TRACE(testing::Message() << c.total.width() << " x " << c.total.height());
    EXPECT_EQ(s.list.GetPageSize(), c.page);
    EXPECT_EQ(s.list.GetLineSize(), c.line);
    EXPECT_EQ(s.list.HasHorizontalBar(), c.h);
    EXPECT_EQ(s.list.HasVerticalBar(), c.v);
    EXPECT_EQ(s.list.horizontalScrollBar()->isVisible(), c.h);
    EXPECT_EQ(s.list.verticalScrollBar()->isVisible(), c.v);
    EXPECT_EQ(s.list.horizontalScrollBar()->maximum(), c.max_x);
    EXPECT_EQ(s.list.verticalScrollBar()->maximum(), c.max_y);
    // The bars take exactly the room the arithmetic gave them.
    EXPECT_EQ(s.list.viewport()->size(), QSize(200 - (c.v ? bar_w : 0), 300 - (c.h ? bar_h : 0)));
  }
}

TEST(ScrollWnd, WheelScrollsTenLinesPerNotchAtMostAPage) {
  // Page 100, line 10, range 0 .. 700.
  ShownList s(200, 300, QSize(100, 1000));
  struct Step {
    int delta;
    bool scrolled;
    int y;
  };
  const Step steps[] = {
      {-120, true, 100},  {-120, true, 200},  {120, true, 100},
      {12, true, 90},     // a tenth of a notch is one line, either way
      {-12, true, 100},   {-6, false, 100},   {-6, true, 110},  // small turns add up
      {6, false, 110},    {-12, true, 120},   // a turn back drops the rest
      {1200, true, 20},   // ten notches at once: one page
      {120, true, 0},     {120, false, 0},    // never above the top
      {-2400, true, 100}, {-2400, true, 200}, {-2400, true, 300}, {-2400, true, 400},
      {-2400, true, 500}, {-2400, true, 600}, {-2400, true, 700}, {-2400, false, 700},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "delta " << st.delta);
    EXPECT_EQ(s.list.DoMouseWheel(st.delta, QPoint()), st.scrolled);
    EXPECT_EQ(s.list.GetScrollPosition().y(), st.y);
  }
}

TEST(ScrollWnd, WheelWithoutBarsOrWithShiftOrCtrlScrollsNothing) {
  ShownList empty(200, 300, QSize(0, 0));
  EXPECT_FALSE(empty.list.DoMouseWheel(-120, QPoint()));

  ShownList s(200, 300, QSize(100, 1000));
  EXPECT_FALSE(SendWheel(s.list.viewport(), -120, Qt::ShiftModifier));
  EXPECT_FALSE(SendWheel(s.list.viewport(), -120, Qt::ControlModifier));
  EXPECT_EQ(s.list.GetScrollPosition().y(), 0);
  EXPECT_TRUE(SendWheel(s.list.viewport(), -120, Qt::NoModifier));
  EXPECT_EQ(s.list.GetScrollPosition().y(), 100);
}

TEST(ScrollWnd, BarClicksMoveByLineAndPage) {
  ShownList s(200, 300, QSize(100, 1000));
  QScrollBar* bar = s.list.verticalScrollBar();
  struct Step {
    QAbstractSlider::SliderAction action;
    int y;
  };
  const Step steps[] = {
      {QAbstractSlider::SliderPageStepAdd, 100},   // a tenth of the content, not the visible height
      {QAbstractSlider::SliderSingleStepAdd, 110},
      {QAbstractSlider::SliderSingleStepSub, 100},
      {QAbstractSlider::SliderToMaximum, 700},
      {QAbstractSlider::SliderPageStepAdd, 700},
      {QAbstractSlider::SliderPageStepSub, 600},
      {QAbstractSlider::SliderToMinimum, 0},
      {QAbstractSlider::SliderSingleStepSub, 0},
  };
  for (const Step& st : steps) {
    bar->triggerAction(st.action);
    EXPECT_EQ(s.list.GetScrollPosition().y(), st.y) << "action " << st.action;
    EXPECT_EQ(bar->value(), st.y);
  }
  // Content under 100 pixels high (a palette of three rows) has a line step
  // of one pixel: the arrows and the wheel still move it.
  ShownList small(200, 30, QSize(10, 90));
  EXPECT_EQ(small.list.GetPageSize(), QSize(1, 9));
  EXPECT_EQ(small.list.GetLineSize(), QSize(1, 1));
  small.list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(small.list.GetScrollPosition().y(), 1);
  small.list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(small.list.GetScrollPosition().y(), 10);
  EXPECT_TRUE(small.list.DoMouseWheel(-120, QPoint()));  // ten lines, at most a page
  EXPECT_EQ(small.list.GetScrollPosition().y(), 19);
}

TEST(ScrollWnd, ShrinkingContentClampsThePosition) {
  ShownList s(200, 300, QSize(100, 1000));
  s.list.ScrollToDevicePosition(QPoint(0, 700));
  s.list.SetScrollSizes(QSize(100, 500));
  EXPECT_EQ(s.list.GetScrollPosition().y(), 200);
  s.list.SetScrollSizes(QSize(100, 200));
  EXPECT_FALSE(s.list.HasVerticalBar());
  EXPECT_EQ(s.list.GetScrollPosition().y(), 0);
  // Growing the window removes the bar as well.
  s.list.SetScrollSizes(QSize(100, 1000));
  s.list.ScrollToDevicePosition(QPoint(0, 500));
  s.list.resize(200, 1000);
  EXPECT_FALSE(s.list.HasVerticalBar());
  EXPECT_EQ(s.list.GetScrollPosition().y(), 0);
}

TEST(ScrollWnd, DrawsInContentCoordinates) {
  ShownList s(200, 300, QSize(100, 1000));
  EXPECT_EQ(s.list.viewport()->grab().toImage().pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(s.list.viewport()->grab().toImage().pixel(5, 105), qRgb(255, 255, 255));
  s.list.ScrollToDevicePosition(QPoint(0, 300));
  EXPECT_EQ(s.list.viewport()->grab().toImage().pixel(5, 105), qRgb(255, 0, 0));
  s.list.ScrollToDevicePosition(QPoint(0, 400));
  EXPECT_EQ(s.list.viewport()->grab().toImage().pixel(5, 5), qRgb(255, 0, 0));
}

}  // namespace
