#pragma once
// CScrollWnd: the base of the panes' scrolling lists (layers, brushes, tool
// options, palette chips). It gives a plain widget the scroll arithmetic of a
// classic scroll view, in pixels:
//
// - SetScrollSizes(total) sets the content size; the page step is a tenth of
//   the total and the line step a tenth of the page, on each axis, but never
//   less than a pixel where there is content: a list under 100 pixels high
//   still scrolls with the wheel and the bar's arrows.
// - A bar shows on an axis only when the content is larger than the room the
//   widget has there (a vertical bar taking width can make the horizontal one
//   needed and the reverse). Its range is total - visible; the position is
//   clamped into it, and returns to 0 on an axis without a bar.
// - Bar clicks move by the line and page steps above; dragging the thumb
//   scrolls to the thumb.
// - DoMouseWheel: ten lines per wheel notch (a delta of 120), at most one
//   page per call, vertical when the vertical bar shows, else horizontal.
//   Deltas smaller than a line add up instead of being lost. The widget's
//   own wheel handler leaves Shift and Ctrl wheels to its parent; panes that
//   hold a CScrollWnd hand the wheel turns they receive to DoMouseWheel.
// - Painting: the viewport is filled white, the painter is moved by the
//   scroll position (OnPrepareDC) and OnDraw draws the content in content
//   coordinates. A derived class that draws differently overrides
//   paintViewport.
//
// GUI thread only; knows nothing of the engine. The scroll bars and the
// viewport are children owned by the widget.

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>

class QPainter;

class CScrollWnd : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // What a scroll-bar action asks for (OnScroll).
  enum ScrollCode {
    SB_LINEUP,
    SB_LINEDOWN,
    SB_PAGEUP,
    SB_PAGEDOWN,
    SB_THUMBTRACK,
    SB_TOP,
    SB_BOTTOM,
    SB_NONE,  // no change on that axis
  };

  explicit CScrollWnd(QWidget* parent = nullptr);

  // The content size in pixels; negative extents count as positive.
  void SetScrollSizes(QSize total);
  QSize GetTotalSize() const { return m_TotalDev; }
  QSize GetPageSize() const { return m_PageDev; }
  QSize GetLineSize() const { return m_LineDev; }

  // The scroll position (content pixels = device pixels here).
  QPoint GetScrollPosition() const { return GetDeviceScrollPosition(); }
  QPoint GetDeviceScrollPosition() const;
  // Sets both bar positions (no range check beyond the bars' own).
  void ScrollToDevicePosition(QPoint pos);
  // Shows or hides the bars for the current size and clamps the position.
  void UpdateBars();

  // Scrolls by a wheel turn of `delta` (120 = one notch; positive turns
  // scroll up). `point` is where the cursor is (unused; kept for callers
  // that forward a wheel event). True when something scrolled.
  bool DoMouseWheel(int delta, QPoint point);
  // A wheel event that reached the pane holding this list (over a strip or
  // label beside it): scrolls by the rule of the list's own wheel handler,
  // which leaves Shift and Ctrl turns to the window, and accepts or ignores
  // the event accordingly.
  void TakeWheel(QWheelEvent* event);

  // A scroll-bar action per axis (SB_NONE leaves that axis); `pos` is the
  // thumb position for SB_THUMBTRACK. True when something scrolled.
  virtual bool OnScroll(ScrollCode horizontal, ScrollCode vertical, int pos, bool do_scroll);
  // Scrolls by a distance, clamped to the bars' ranges; an axis without a
  // bar does not move. False when neither position changes.
  virtual bool OnScrollBy(QSize distance, bool do_scroll);

  // Whether a bar shows on that axis.
  bool HasVerticalBar() const { return m_ShowV; }
  bool HasHorizontalBar() const { return m_ShowH; }

 protected:
  // Moves the painter so that OnDraw draws in content coordinates.
  virtual void OnPrepareDC(QPainter& painter);
  virtual void OnDraw(QPainter& painter) = 0;
  // The viewport's paint: white, then OnPrepareDC and OnDraw.
  virtual void paintViewport(QPaintEvent* event);
  // The viewport changed size: the base updates the bars. Derived lists that
  // lay out by width recompute their content size first.
  virtual void OnSize();

  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void OnBarAction(Qt::Orientation orientation, int action);

  QSize m_TotalDev{0, 0};
  QSize m_PageDev{0, 0};
  QSize m_LineDev{0, 0};
  bool m_ShowH = false;
  bool m_ShowV = false;
  int m_WheelRest = 0;  // wheel delta not yet turned into lines
  bool m_InUpdateBars = false;
  bool m_UpdateAgain = false;
  bool m_InBarAction = false;
};
