/*
 * Assembles the pane from four children of one body widget and places them by hand instead of with
 * a Qt layout. The body's resize events reach eventFilter, which runs Layout. Two signals from the
 * row list drive the strips above it: one refreshes the lock toggle, the other makes the opacity
 * control record its pending value.
 */
#include "panes/CLayerWnd.h"

#include <algorithm>

#include <QEvent>

#include "panes/CLayerFrame.h"
#include "panes/CLayerStrips.h"

namespace {

// The pane's body: its size is what the pane opens with when first docked.
class LayerBody : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(260, 420); }
};

}  // namespace

CLayerWnd::CLayerWnd(Canvex* engine, QWidget* parent) : QDockWidget(QStringLiteral("レイヤー"), parent) {
  setObjectName("CLayerWnd");
  m_Body = new LayerBody(this);
  m_Alpha = new CLayerAlphaEdit(engine, m_Body);
  m_Lock = new CLayerLockState(engine, m_Body);
  m_Frame = new CLayerFrame(engine, m_Body);
  m_Ctrl = new CLayerCtrl(m_Frame, m_Body);
  connect(m_Frame, &CLayerFrame::LayerFlagsChanged, m_Lock, &CLayerLockState::Refresh);
  connect(m_Frame, &CLayerFrame::TreeChangeStarting, m_Alpha, &CLayerAlphaEdit::Commit);
  // The minimum height leaves room for one row between the three strips.
  m_Body->setMinimumSize(160, 3 * kStripHeight + CLayerFrame::kRowPitch);
  m_Body->installEventFilter(this);
  setWidget(m_Body);
}

bool CLayerWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Body && event->type() == QEvent::Resize) Layout();
  return QDockWidget::eventFilter(watched, event);
}

void CLayerWnd::wheelEvent(QWheelEvent* event) {
  m_Frame->TakeWheel(event);
}

void CLayerWnd::Layout() {
  const int w = m_Body->width(), h = m_Body->height();
  m_Alpha->setGeometry(0, 0, w, kStripHeight);
  m_Lock->setGeometry(0, kStripHeight, w, kStripHeight);
  // A body 420 high gives the list y 60 and height 330, with the buttons at y 390; below 90 the
  // list's height stays 0.
  m_Frame->setGeometry(0, 2 * kStripHeight, w, std::max(0, h - 3 * kStripHeight));
  m_Ctrl->setGeometry(0, std::max(0, h - kStripHeight), w, kStripHeight);
}
