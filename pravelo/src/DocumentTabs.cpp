#include "DocumentTabs.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace {

// A file name as the text of a menu entry or a tab, where "&" marks a
// mnemonic: "a&b.pvd" must show as it is.
QString LiteralText(QString title) { return title.replace('&', QStringLiteral("&&")); }

}  // namespace

void AddDocumentEntries(QMenu* menu, QMdiArea* area, bool numbered) {
  const QList<QMdiSubWindow*> windows = area->subWindowList();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    QString text = LiteralText(w->windowTitle());
    if (numbered && i < 9) text = QStringLiteral("&%1 %2").arg(i + 1).arg(text);
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(w == area->activeSubWindow());
    QObject::connect(a, &QAction::triggered, area, [area, w = QPointer<QMdiSubWindow>(w)] {
      if (w) area->setActiveSubWindow(w);
    });
  }
}

DocumentTabs::DocumentTabs(QMdiArea* area)
    : QObject(area), m_Area(area), m_Bar(area->findChild<QTabBar*>()) {
  m_List = new QToolButton(area);
  m_List->setObjectName("DocumentListButton");
  m_List->setArrowType(Qt::DownArrow);
  m_List->setAutoRaise(true);
  m_List->setToolTip(QStringLiteral("ドキュメント一覧"));
  m_List->setPopupMode(QToolButton::InstantPopup);
  m_Menu = new QMenu(m_List);
  m_List->setMenu(m_Menu);
  connect(m_Menu, &QMenu::aboutToShow, this, [this] {
    m_Menu->clear();
    AddDocumentEntries(m_Menu, m_Area, false);
  });
  m_List->hide();
  if (m_Bar) {
    m_Bar->installEventFilter(this);
    // The bar adds its close buttons after it reports the new current tab.
    connect(m_Bar, &QTabBar::currentChanged, this,
            [this] { QTimer::singleShot(0, this, &DocumentTabs::Refresh); });
  }
  connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (w) w->installEventFilter(this);  // for its title changes; a second install is a no-op
    QTimer::singleShot(0, this, &DocumentTabs::Refresh);
  });
}

void DocumentTabs::Refresh() {
  ShowLiteralTitles();
  ShowCloseOnActiveOnly();
  PlaceListButton();
}

// The area gives each tab its window's title as it is; a tab still showing
// a raw title with "&" in it gets the literal form.
void DocumentTabs::ShowLiteralTitles() {
  if (!m_Bar) return;
  const QList<QMdiSubWindow*> windows = m_Area->subWindowList();
  for (int i = 0; i < m_Bar->count(); ++i) {
    const QString text = m_Bar->tabText(i);
    if (!text.contains('&')) continue;
    for (QMdiSubWindow* w : windows) {
      if (w->windowTitle() == text) {
        m_Bar->setTabText(i, LiteralText(text));
        break;
      }
    }
  }
}

void DocumentTabs::ShowCloseOnActiveOnly() {
  if (!m_Bar) return;
  const int current = m_Bar->currentIndex();
  for (int i = 0; i < m_Bar->count(); ++i) {
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
      if (QWidget* b = m_Bar->tabButton(i, side)) b->setVisible(i == current);
    }
  }
}

bool DocumentTabs::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_Bar && event->type() == QEvent::WindowTitleChange) {
    // The area sets the tab's text when it sees the event; ours comes after.
    QTimer::singleShot(0, this, &DocumentTabs::Refresh);
  }
  if (watched == m_Bar) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
        PlaceListButton();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// The area lays its tab bar over its whole width; the bar gives up the room
// of one square button at its right end.
void DocumentTabs::PlaceListButton() {
  if (!m_Bar) return;
  if (!m_Bar->isVisible() || m_Bar->count() == 0) {
    m_List->hide();
    return;
  }
  const int side = m_Bar->height();
  const int full = m_Area->width() - m_Bar->x();
  if (m_Bar->width() > full - side) {
    m_Bar->resize(std::max(0, full - side), m_Bar->height());  // comes back here once, narrower
    return;
  }
  m_List->setGeometry(m_Bar->x() + m_Bar->width(), m_Bar->y(), side, side);
  m_List->show();
  m_List->raise();
}
