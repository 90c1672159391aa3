/*
 * Lets dock panes shrink to tabs at the window's edges and slide out over its middle on demand.
 * SetAutoHide moves a managed pane between its dock and a tab, with m_Hidden keeping its edge,
 * size and tab. SlideOut lends the pane's content to one shared frame, and SlideIn gives it back;
 * the dock pane itself stays hidden meanwhile. The event filter and a short timer decide when
 * either happens. At most one pane is out at a time, and m_Out names it.
 */
#include "widgets/AutoHidePanes.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "widgets/PaneTitleBar.h"

namespace {

// How long the pointer may be away from a slid-out pane before it goes back.
constexpr int kSlideInDelayMs = 400;

bool Vertical(int area) { return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea; }

Qt::ToolBarArea StripArea(int area) {
  switch (area) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    default: return Qt::BottomToolBarArea;
  }
}

// The tab of an auto-hidden pane: its caption, written downwards on the
// left and right edges.
class SideTab : public QAbstractButton {
 public:
  SideTab(const QString& text, bool vertical, QWidget* parent) : QAbstractButton(parent), m_Vertical(vertical) {
    setText(text);
    setObjectName("AutoHideTab");
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const QSize s(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
    // The size is worked out for level text and then turned: a caption 60 wide and 14 high gives
    // 76 x 22, or 22 x 76 on a side edge.
    return m_Vertical ? s.transposed() : s;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= QStyle::State_Raised;
    if (underMouse()) opt.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    if (m_Vertical) {
      // Moves the origin to the top right corner and turns clockwise, so the text's x axis runs
      // down the tab and its y axis runs left. The rectangle below therefore has height and width
      // exchanged.
      p.translate(width(), 0);
      p.rotate(90);
    }
    const QRect r = m_Vertical ? QRect(0, 0, height(), width()) : rect();
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(r, Qt::AlignCenter, text());
  }

 private:
  bool m_Vertical;
};

}  // namespace

AutoHidePanes::AutoHidePanes(QMainWindow* window) : QObject(window), m_Window(window) {
  m_SlideInTimer.setSingleShot(true);
  m_SlideInTimer.setInterval(kSlideInDelayMs);
  // Asks again when the time is up, as the pointer may have come back or the user may be typing in
  // the pane. The timer does not restart itself; the next Leave event does that.
  connect(&m_SlideInTimer, &QTimer::timeout, this, [this] {
    if (!PointerNearOut()) SlideIn();
  });
}

AutoHidePanes::~AutoHidePanes() {
  qApp->removeEventFilter(this);
  // The content goes home before the window's widgets are torn down.
  if (m_Out && m_OutContent) m_Out->setWidget(m_OutContent);
}

// Gives the pane the title bar with the pin. That bar is also what marks a pane as managed:
// RestoreState skips panes without one.
void AutoHidePanes::Manage(QDockWidget* pane) {
  auto* bar = new PaneTitleBar(pane->windowTitle(), pane);
  pane->setTitleBarWidget(bar);
  connect(bar, &PaneTitleBar::pinClicked, this, [this, pane] { SetAutoHide(pane, !IsAutoHidden(pane)); });
  connect(bar, &PaneTitleBar::closeClicked, pane, &QDockWidget::close);
  connect(pane, &QDockWidget::windowTitleChanged, bar, &PaneTitleBar::SetCaption);
  // SetAutoHide refuses a floating pane, so the pin is not offered there.
  connect(pane, &QDockWidget::topLevelChanged, bar, [bar](bool floating) { bar->SetPinVisible(!floating); });
  // Lets eventFilter notice when something else shows an auto-hidden pane.
  pane->installEventFilter(this);
}

PaneTitleBar* AutoHidePanes::TitleBarOf(const QDockWidget* pane) const {
  return qobject_cast<PaneTitleBar*>(pane->titleBarWidget());
}

bool AutoHidePanes::IsAutoHidden(const QDockWidget* pane) const { return m_Hidden.count(pane) != 0; }

QAbstractButton* AutoHidePanes::TabOf(const QDockWidget* pane) const {
  const auto it = m_Hidden.find(pane);
  return it == m_Hidden.end() ? nullptr : it->second.tab;
}

QToolBar* AutoHidePanes::StripFor(int area) {
  // A reference into m_Strips, so the strip made below is stored there and reused by later calls.
  QToolBar*& strip = m_Strips[area];
  if (strip == nullptr) {
    // Indexed by Qt's dock area values: left 1, right 2, top 4, bottom 8. The other slots are
    // fillers.
    static const char* const kNames[] = {"", "AutoHideStripLeft", "AutoHideStripRight", "", "AutoHideStripTop",
                                         "", "", "", "AutoHideStripBottom"};
    strip = new QToolBar(m_Window);
    strip->setObjectName(kNames[area]);
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->setOrientation(Vertical(area) ? Qt::Vertical : Qt::Horizontal);
    // Keeps the strip out of the main window's own menu of panes and toolbars.
    strip->toggleViewAction()->setVisible(false);
    m_Window->addToolBar(StripArea(area), strip);
  }
  return strip;
}

void AutoHidePanes::HideStripIfEmpty(int area) {
  QToolBar* strip = m_Strips[area];
  if (strip != nullptr && strip->actions().isEmpty()) strip->hide();
}

void AutoHidePanes::SetAutoHide(QDockWidget* pane, bool on) {
  if (on == IsAutoHidden(pane)) return;
  // Tells eventFilter that the show() below is this method's own, not a request from outside to
  // dock the pane. Every way out has to reset it.
  m_Changing = true;
  if (on) {
    const Qt::DockWidgetArea area = m_Window->dockWidgetArea(pane);
    if (pane->isFloating() || area == Qt::NoDockWidgetArea) {
      m_Changing = false;
      return;
    }
    Hidden h;
    h.area = area;
    // Measured while the pane is still docked: the width at the left or right edge, the height at
    // the top or bottom. PlaceFrame uses it for the slid-out size.
    h.extent = Vertical(area) ? pane->width() : pane->height();
    QToolBar* strip = StripFor(area);
    auto* tab = new SideTab(pane->windowTitle(), Vertical(area), strip);
    h.tab = tab;
    strip->addWidget(tab);
    strip->show();
    tab->installEventFilter(this);
    connect(tab, &QAbstractButton::clicked, this, [this, pane] { SlideOut(pane); });
    m_Hidden[pane] = h;
    pane->hide();
  } else {
    // The content has to be back in its dock pane before that is shown again.
    if (m_Out == pane) SlideIn();
    // A copy, because the entry is erased on the next line while its tab and area are still
    // needed.
    const Hidden h = m_Hidden[pane];
    m_Hidden.erase(pane);
    QToolBar* strip = m_Strips[h.area];
    for (QAction* a : strip->actions()) {
      if (strip->widgetForAction(a) == h.tab) strip->removeAction(a);
    }
    // Deleted later rather than at once, so an event of the tab that is still being handled can
    // finish.
    h.tab->deleteLater();
    HideStripIfEmpty(h.area);
    pane->show();
  }
  if (PaneTitleBar* bar = TitleBarOf(pane)) bar->SetPinned(!on);
  m_Changing = false;
}

void AutoHidePanes::SlideOut(QDockWidget* pane) {
  if (!IsAutoHidden(pane)) return;
  // Stopped even when this pane is already out: coming back to its tab calls off a pending
  // slide-in.
  m_SlideInTimer.stop();
  if (m_Out == pane) return;
  // There is one frame for all panes, so the previous content goes home first.
  SlideIn();
  if (m_Frame == nullptr) {
    m_Frame = new QFrame(m_Window);
    m_Frame->setObjectName("AutoHideFrame");
    m_Frame->setFrameShape(QFrame::StyledPanel);
    m_Frame->setAutoFillBackground(true);
    m_FrameLayout = new QVBoxLayout(m_Frame);
    m_FrameLayout->setContentsMargins(1, 1, 1, 1);
    m_FrameLayout->setSpacing(0);
    m_FrameTitle = new PaneTitleBar(QString(), m_Frame);
    m_FrameTitle->SetPinned(false);
    m_FrameLayout->addWidget(m_FrameTitle);
    connect(m_FrameTitle, &PaneTitleBar::pinClicked, this, [this] {
      if (m_Out) SetAutoHide(m_Out, false);
    });
    connect(m_FrameTitle, &PaneTitleBar::closeClicked, this, [this] {
      // Kept in a local because SetAutoHide slides the pane in, which clears m_Out. Docking before
      // closing removes the tab, so the pane ends up as an ordinary closed one.
      QDockWidget* pane = m_Out;
      if (pane == nullptr) return;
      SetAutoHide(pane, false);
      pane->close();
    });
    m_Frame->installEventFilter(this);
  }
  m_Out = pane;
  m_OutContent = pane->widget();
  m_FrameTitle->SetCaption(pane->windowTitle());
  if (m_OutContent) {
    // The layout takes the content over as a child of the frame, away from the hidden dock pane.
    m_FrameLayout->addWidget(m_OutContent, 1);
    m_OutContent->show();
  }
  PlaceFrame();
  m_Frame->show();
  m_Frame->raise();
  // Clicks anywhere in the program matter only while a pane is out, so the application-wide filter
  // lasts until SlideIn.
  qApp->installEventFilter(this);
}

void AutoHidePanes::SlideIn() {
  m_SlideInTimer.stop();
  if (m_Out == nullptr) return;
  qApp->removeEventFilter(this);
  QDockWidget* pane = m_Out;
  // Cleared before the widgets move, so events raised by hiding and reparenting find no pane out.
  m_Out = nullptr;
  m_Frame->hide();
  if (m_OutContent) pane->setWidget(m_OutContent);
  m_OutContent = nullptr;
}

// Needs a pane to be out: m_Out is the key into m_Hidden here, and its strip must exist.
void AutoHidePanes::PlaceFrame() {
  const Hidden& h = m_Hidden[m_Out.data()];
  QWidget* central = m_Window->centralWidget();
  QRect room = central ? central->geometry() : m_Window->rect();
  // The slid-out pane covers the window's middle from the strip's edge.
  const QRect strip = m_Strips[h.area]->geometry();
  // No further than the middle's far edge: a width kept from a larger
  // screen would push the pane's own edge and buttons out of the window.
  int room_left = 0;
  switch (h.area) {
    case Qt::LeftDockWidgetArea:
      room_left = room.right() - strip.right();
      break;
    case Qt::RightDockWidgetArea:
      room_left = strip.left() - room.left();
      break;
    case Qt::TopDockWidgetArea:
      room_left = room.bottom() - strip.bottom();
      break;
    default:
      room_left = strip.top() - room.top();
      break;
  }
  // The minimum of 120 gives way to the room there is. With the left strip ending at x 22 and the
  // middle at 1021, a kept width of 1200 becomes 999, and the frame covers 23 to 1021. h.extent
  // itself is not changed, so a larger window gets the full width back.
  int extent = std::max(h.extent, 120);
  if (room_left > 0) extent = std::min(extent, room_left);
  QRect r;
  switch (h.area) {
    case Qt::LeftDockWidgetArea:
      r = QRect(strip.right() + 1, room.top(), extent, room.height());
      break;
    case Qt::RightDockWidgetArea:
      r = QRect(strip.left() - extent, room.top(), extent, room.height());
      break;
    case Qt::TopDockWidgetArea:
      r = QRect(room.left(), strip.bottom() + 1, room.width(), extent);
      break;
    default:
      r = QRect(room.left(), strip.top() - extent, room.width(), extent);
      break;
  }
  m_Frame->setGeometry(r);
}

// Whether the pane should stay out: the pointer is over the frame or the pane's tab, or the
// keyboard focus is inside the frame.
bool AutoHidePanes::PointerNearOut() const {
  if (m_Out == nullptr) return false;
  if (m_Frame->underMouse()) return true;
  const auto it = m_Hidden.find(m_Out.data());
  if (it != m_Hidden.end() && it->second.tab->underMouse()) return true;
  // A pane the user is typing into stays out.
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && m_Frame->isAncestorOf(focus);
}

void AutoHidePanes::SlideInLater() {
  // Starting a running timer begins the delay anew.
  if (m_Out) m_SlideInTimer.start();
}

QStringList AutoHidePanes::SaveState() const {
  QStringList names;
  // Panes are recorded by object name, the same key RestoreState looks up.
  for (const auto& [pane, h] : m_Hidden) names << pane->objectName();
  return names;
}

QVariantMap AutoHidePanes::SaveExtents() const {
  QVariantMap extents;
  for (const auto& [pane, h] : m_Hidden) extents.insert(pane->objectName(), h.extent);
  return extents;
}

// Call it once the panes are docked where they belong: SetAutoHide measures the pane and reads its
// edge, and leaves floating panes alone.
void AutoHidePanes::RestoreState(const QStringList& names, const QVariantMap& extents) {
  for (QDockWidget* pane : m_Window->findChildren<QDockWidget*>()) {
    if (!names.contains(pane->objectName()) || TitleBarOf(pane) == nullptr) continue;
    SetAutoHide(pane, true);
    const int extent = extents.value(pane->objectName()).toInt();
    // SetAutoHide may have refused, and indexing m_Hidden would then create an entry without a
    // tab. A missing extent reads as 0 and leaves the measured size.
    if (IsAutoHidden(pane) && extent > 0) m_Hidden[pane].extent = extent;
  }
}

// Only watches: it returns false throughout, so the events go on to their targets.
bool AutoHidePanes::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // An auto-hidden pane shown by other means (its menu entry) docks again.
  if (t == QEvent::Show && !m_Changing) {
    if (auto* pane = qobject_cast<QDockWidget*>(watched); pane && IsAutoHidden(pane)) {
      // Put off until the show has run its course. By then the pane may be deleted, docked or
      // hidden again, hence the QPointer and the repeated tests.
      QTimer::singleShot(0, this, [this, pane = QPointer<QDockWidget>(pane)] {
        if (pane && IsAutoHidden(pane) && pane->isVisible()) {
          pane->hide();
          SetAutoHide(pane, false);
        }
      });
    }
    return false;
  }
  if (m_Out == nullptr) {
    // Resting on a tab slides its pane out.
    if (t == QEvent::Enter) {
      // SlideOut neither adds nor removes entries of m_Hidden, which this loop depends on.
      for (const auto& [pane, h] : m_Hidden) {
        if (h.tab == watched) SlideOut(const_cast<QDockWidget*>(pane));
      }
    }
    return false;
  }
  if (t == QEvent::Enter && (watched == m_Frame || watched == m_Hidden[m_Out.data()].tab)) {
    m_SlideInTimer.stop();
  } else if (t == QEvent::Enter) {
    for (const auto& [pane, h] : m_Hidden) {
      // Moving on to another tab swaps the panes at once, without waiting for the timer.
      if (h.tab == watched && pane != m_Out) SlideOut(const_cast<QDockWidget*>(pane));
    }
  } else if (t == QEvent::Leave && (watched == m_Frame || watched == m_Hidden[m_Out.data()].tab)) {
    SlideInLater();
  } else if (t == QEvent::MouseButtonPress) {
    // A click anywhere else puts the pane back.
    // (Presses in other top-level windows, such as the pane's own context
    // menu, and on the edge tabs do not.)
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == m_Window && w != m_Frame && !m_Frame->isAncestorOf(w) &&
        w->objectName() != "AutoHideTab") {
      SlideIn();
    }
  } else if (t == QEvent::Resize && watched == m_Window) {
    // The frame is in no layout of the window, so it has to be fitted again by hand.
    PlaceFrame();
  }
  return false;
}
