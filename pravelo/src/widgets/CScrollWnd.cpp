/*
 * Scrolls content of a given pixel size in a viewport, with its own rules for when bars show and
 * how far a step goes. UpdateBars derives bar visibility and ranges from the content size and the
 * room, and runs again on every resize. Bar actions go through OnScroll, which turns a code into a
 * distance, while the wheel works out its own distance; both end in OnScrollBy, which keeps to the
 * ranges. The position lives in the scroll bars alone, and painting shifts the painter by it
 * before OnDraw.
 */
#include "widgets/CScrollWnd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A wheel notch and the lines it scrolls, whatever the desktop's setting.
constexpr int kWheelDelta = 120;
constexpr int kLinesPerNotch = 10;

// Takes a long long so that callers can add or subtract ints near their limits without overflow
// before the result is cut to the range.
int ClampInt(long long v, int lo, int hi) {
  return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

CScrollWnd::ScrollCode CodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return CScrollWnd::SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return CScrollWnd::SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return CScrollWnd::SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return CScrollWnd::SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return CScrollWnd::SB_TOP;
    case QAbstractSlider::SliderToMaximum: return CScrollWnd::SB_BOTTOM;
    case QAbstractSlider::SliderMove: return CScrollWnd::SB_THUMBTRACK;
    default: return CScrollWnd::SB_NONE;
  }
}

}  // namespace

CScrollWnd::CScrollWnd(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Qt no longer erases the viewport before a paint, so paintViewport has to fill the whole
  // exposed rectangle itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Bar clicks scroll by this widget's own line and page steps: the action
  // is rewritten before the bar applies it.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnBarAction(Qt::Horizontal, action); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnBarAction(Qt::Vertical, action); });
}

void CScrollWnd::SetScrollSizes(QSize total) {
  m_TotalDev = QSize(std::abs(total.width()), std::abs(total.height()));
  // A tenth, and a tenth of that, but a pixel at least where there is
  // content: a step of 0 would leave the wheel and the arrows dead.
  auto step = [](int extent, int divisor) { return extent == 0 ? 0 : std::max(1, extent / divisor); };
  m_PageDev = QSize(step(m_TotalDev.width(), 10), step(m_TotalDev.height(), 10));
  m_LineDev = QSize(step(m_PageDev.width(), 10), step(m_PageDev.height(), 10));
  UpdateBars();
  viewport()->update();
}

QPoint CScrollWnd::GetDeviceScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The bars cut each value to their range, so a position outside the content ends at the nearest
// edge.
void CScrollWnd::ScrollToDevicePosition(QPoint pos) {
  horizontalScrollBar()->setValue(pos.x());
  verticalScrollBar()->setValue(pos.y());
}

void CScrollWnd::UpdateBars() {
  // Showing a bar resizes the viewport, which lands here again: the nested
  // call only asks for one more pass with the new sizes.
  if (m_InUpdateBars) {
    m_UpdateAgain = true;
    return;
  }
  m_InUpdateBars = true;
  // Each pass may switch a bar and so change the sizes it was based on. The limit of three ends
  // the loop even if the layout keeps asking for another pass.
  for (int pass = 0; pass < 3; ++pass) {
    m_UpdateAgain = false;
    // The room the content has when no bar shows (inside the frame).
    const QSize room = contentsRect().size().shrunkBy(viewportMargins());
    const int bar_w = verticalScrollBar()->sizeHint().width();
    const int bar_h = horizontalScrollBar()->sizeHint().height();
    // A bar would fill the whole room here, so both go and the ranges of 0 take the position back
    // to the origin. With an empty room nothing is touched, which keeps the bars and the position
    // for when there is room again.
    if (bar_w >= room.width() || bar_h >= room.height()) {
      if (!room.isEmpty()) {
        m_ShowH = m_ShowV = false;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
      }
      if (!m_UpdateAgain) break;
      continue;
    }
    bool need_h = m_TotalDev.width() > room.width();
    bool need_v = m_TotalDev.height() > room.height();
    // A bar takes room from the other axis, which may then need its own.
    if (need_h && !need_v) need_v = m_TotalDev.height() > room.height() - bar_h;
    // With bars 15 thick, a room of 200 x 100 and content of 250 x 90, the width needs a bar; that
    // leaves a height of 85, less than 90, so the other bar shows too. The client is then 185 x 85
    // and the ranges are 65 and 5.
    if (need_v && !need_h) need_h = m_TotalDev.width() > room.width() - bar_w;
    const QSize client(room.width() - (need_v ? bar_w : 0), room.height() - (need_h ? bar_h : 0));
    const int range_x = need_h ? m_TotalDev.width() - client.width() : 0;
    const int range_y = need_v ? m_TotalDev.height() - client.height() : 0;
    QPoint pos = GetDeviceScrollPosition();
    pos.setX(std::clamp(pos.x(), 0, range_x));
    pos.setY(std::clamp(pos.y(), 0, range_y));

    m_ShowH = need_h;
    m_ShowV = need_v;
    setHorizontalScrollBarPolicy(need_h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(need_v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, range_x);
    v->setRange(0, range_y);
    // The bar's page step is the visible size, which gives the thumb its proportion. A click in
    // the groove still moves by m_PageDev, because OnBarAction replaces the bar's own step.
    h->setPageStep(std::max(1, client.width()));
    v->setPageStep(std::max(1, client.height()));
    h->setSingleStep(std::max(1, m_LineDev.width()));
    v->setSingleStep(std::max(1, m_LineDev.height()));
    ScrollToDevicePosition(pos);
    if (!m_UpdateAgain) break;
  }
  m_InUpdateBars = false;
}

// Turns one code per axis into a distance from the current position; SB_NONE leaves its axis
// still, and pos counts for SB_THUMBTRACK only. With do_scroll false nothing moves, and the result
// tells whether it would.
bool CScrollWnd::OnScroll(ScrollCode horizontal, ScrollCode vertical, int pos, bool do_scroll) {
  auto step = [&](ScrollCode code, int current, int line, int page) -> long long {
    switch (code) {
      case SB_LINEUP: return static_cast<long long>(current) - line;
      case SB_LINEDOWN: return static_cast<long long>(current) + line;
      case SB_PAGEUP: return static_cast<long long>(current) - page;
      case SB_PAGEDOWN: return static_cast<long long>(current) + page;
      case SB_THUMBTRACK: return pos;
      case SB_TOP: return 0;
      // Simply far past the end: OnScrollBy cuts the target to the bar's maximum.
      case SB_BOTTOM: return INT_MAX;
      default: return current;
    }
  };
  const QPoint old = GetDeviceScrollPosition();
  const long long x = step(horizontal, old.x(), m_LineDev.width(), m_PageDev.width());
  const long long y = step(vertical, old.y(), m_LineDev.height(), m_PageDev.height());
  const QSize distance(ClampInt(x - old.x(), INT_MIN / 2, INT_MAX / 2),
                       ClampInt(y - old.y(), INT_MIN / 2, INT_MAX / 2));
  const bool scrolled = OnScrollBy(distance, do_scroll);
  if (scrolled && do_scroll) viewport()->update();
  return scrolled;
}

bool CScrollWnd::OnScrollBy(QSize distance, bool do_scroll) {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // An axis whose bar is not shown or is disabled does not move, whatever distance is asked for.
  const int dx = m_ShowH && h->isEnabled() ? distance.width() : 0;
  const int dy = m_ShowV && v->isEnabled() ? distance.height() : 0;
  const QPoint old = GetDeviceScrollPosition();
  const int x = ClampInt(static_cast<long long>(old.x()) + dx, 0, h->maximum());
  const int y = ClampInt(static_cast<long long>(old.y()) + dy, 0, v->maximum());
  // False means that the position is already where the clamped move would end, such as a step down
  // at the bottom.
  if (x == old.x() && y == old.y()) return false;
  if (do_scroll) {
    h->setValue(x);
    v->setValue(y);
  }
  return true;
}

// Scrolls vertically when the vertical bar is usable and sideways only when it is not. A delta too
// small for a whole line returns false but is kept for the next call.
bool CScrollWnd::DoMouseWheel(int delta, QPoint point) {
  (void)point;
  const bool has_v = m_ShowV && verticalScrollBar()->isEnabled();
  const bool has_h = m_ShowH && horizontalScrollBar()->isEnabled();
  if (!has_v && !has_h) return false;
  // Positive wheel turns scroll up. A turn in the other direction drops
  // what was left of the previous one.
  const int down = -delta;
  if ((m_WheelRest < 0 && down > 0) || (m_WheelRest > 0 && down < 0)) m_WheelRest = 0;
  m_WheelRest += down;
  const int lines = static_cast<int>(static_cast<long long>(m_WheelRest) * kLinesPerNotch / kWheelDelta);
  // One line takes 12 units of delta. From a rest of 0, a delta of -30 gives 2 lines and leaves 6;
  // another -30 makes 36, which is 3 lines and leaves 0.
  m_WheelRest -= lines * kWheelDelta / kLinesPerNotch;
  if (lines == 0) return false;
  const int line = has_v ? m_LineDev.height() : m_LineDev.width();
  const int page = has_v ? m_PageDev.height() : m_PageDev.width();
  // One event moves a page at most. With a content height of 600, two notches at once ask for 20
  // lines of 6, so 120, and get 60.
  const int distance = ClampInt(static_cast<long long>(lines) * line, -page, page);
  const QSize by = has_v ? QSize(0, distance) : QSize(distance, 0);
  const bool scrolled = OnScrollBy(by, true);
  if (scrolled) viewport()->update();
  return scrolled;
}

void CScrollWnd::OnPrepareDC(QPainter& painter) {
  const QPoint pos = GetDeviceScrollPosition();
  // After this OnDraw can use content coordinates: at position 65 the content's x of 65 lands on
  // the viewport's left edge.
  painter.translate(-pos.x(), -pos.y());
}

void CScrollWnd::paintViewport(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), Qt::white);
  painter.save();
  OnPrepareDC(painter);
  OnDraw(painter);
  painter.restore();
}

void CScrollWnd::OnSize() { UpdateBars(); }

bool CScrollWnd::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      paintViewport(static_cast<QPaintEvent*>(event));
      // True ends the event here, so the viewport does not paint itself as well.
      return true;
    case QEvent::Resize:
      OnSize();
      return false;
    case QEvent::Wheel:
      // Not the base's: it would scroll by Qt's own steps.
      wheelEvent(static_cast<QWheelEvent*>(event));
      return event->isAccepted();
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

void CScrollWnd::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

// Qt calls this when a bar's value changes. The whole viewport is repainted at the new offset
// instead of moving the pixels already there.
void CScrollWnd::scrollContentsBy(int, int) { viewport()->update(); }

void CScrollWnd::wheelEvent(QWheelEvent* event) { TakeWheel(event); }

void CScrollWnd::TakeWheel(QWheelEvent* event) {
  // Shift and Ctrl wheels are left to the parent.
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier) || event->angleDelta().y() == 0) {
    event->ignore();
    return;
  }
  // The result is not used: a wheel at the end of the content is accepted too, and so does not go
  // on to scroll a parent.
  DoMouseWheel(event->angleDelta().y(), event->position().toPoint());
  event->accept();
}

void CScrollWnd::OnBarAction(Qt::Orientation orientation, int action) {
  if (m_InBarAction) return;
  const ScrollCode code = CodeOfAction(action);
  if (code == SB_NONE) return;
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  m_InBarAction = true;
  // During the signal the slider position is already the one the bar proposes, while its value is
  // still the old one. It has to be read before OnScroll, since setting the value moves the slider
  // position too.
  const int thumb = bar->sliderPosition();
  if (orientation == Qt::Horizontal) {
    OnScroll(code, SB_NONE, thumb, true);
  } else {
    OnScroll(SB_NONE, code, thumb, true);
  }
  // The bar would apply its own step after this; keep the position set here.
  bar->setSliderPosition(bar->value());
  m_InBarAction = false;
}
