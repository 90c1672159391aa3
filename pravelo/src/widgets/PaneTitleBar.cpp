/*
 * Lays out a stretching caption, a pin and a close button, and passes the buttons' clicks on as
 * signals. A click on the pin changes nothing here by itself: its icon, tooltip and "pinned"
 * property change when SetPinned is called. The size hints are summed from the caption and the
 * buttons not hidden, so SetPinVisible also changes the strip's minimum width.
 */
#include "widgets/PaneTitleBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

namespace {

// A push pin, drawn upright (pinned: the pane stays) or lying on its side
// (unpinned: the pane hides at the edge), in the text colour.
QIcon PinIcon(bool pinned, const QColor& colour) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (!pinned) {
    // Turns the drawing about the pixmap's centre. The last translate acts on a point first: the
    // needle's tip (16, 29) becomes (0, 13), is rotated to (-13, 0) and lands at (3, 16).
    p.translate(16, 16);
    p.rotate(90);
    p.translate(-16, -16);
  }
  p.setPen(QPen(colour, 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(11, 4, 10, 12));   // the head
  p.drawLine(QPointF(7, 16), QPointF(25, 16));  // the collar
  p.drawLine(QPointF(16, 16), QPointF(16, 29));  // the needle
  return QIcon(pm);
}

QToolButton* SmallButton(QWidget* parent, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  const int edge = parent->style()->pixelMetric(QStyle::PM_SmallIconSize);
  // For a small icon size of 16 this gives a 12 pixel icon in an 18 pixel button.
  b->setIconSize(QSize(edge * 3 / 4, edge * 3 / 4));
  b->setFixedSize(edge + 2, edge + 2);
  return b;
}

}  // namespace

PaneTitleBar::PaneTitleBar(const QString& caption, QWidget* parent) : QWidget(parent) {
  setObjectName("PaneTitleBar");
  m_Caption = new QLabel(caption, this);
  m_Caption->setObjectName("caption");
  m_Pin = SmallButton(this, QStringLiteral("自動的に隠す"));
  m_Pin->setObjectName("pin");
  m_Close = SmallButton(this, QStringLiteral("閉じる"));
  m_Close->setObjectName("close");
  m_Close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 1, 1, 1);
  row->setSpacing(1);
  row->addWidget(m_Caption, 1);
  row->addWidget(m_Pin);
  row->addWidget(m_Close);
  SetPinned(true);
  connect(m_Pin, &QToolButton::clicked, this, &PaneTitleBar::pinClicked);
  connect(m_Close, &QToolButton::clicked, this, &PaneTitleBar::closeClicked);
}

void PaneTitleBar::SetCaption(const QString& caption) {
  m_Caption->setText(caption);
  updateGeometry();
}

void PaneTitleBar::SetPinned(bool pinned) {
  m_Pin->setIcon(PinIcon(pinned, palette().color(QPalette::WindowText)));
  m_Pin->setToolTip(pinned ? QStringLiteral("自動的に隠す") : QStringLiteral("ドッキング"));
  m_Pin->setProperty("pinned", pinned);
}

void PaneTitleBar::SetPinVisible(bool visible) { m_Pin->setVisible(visible); }

QSize PaneTitleBar::minimumSizeHint() const { return sizeHint(); }

QSize PaneTitleBar::sizeHint() const {
  const QMargins m = layout()->contentsMargins();
  int w = m.left() + m.right() + m_Caption->sizeHint().width();
  int h = m_Caption->sizeHint().height();
  for (const QToolButton* b : {m_Pin, m_Close}) {
    // Tests isHidden, not isVisible: before the strip is first shown its buttons are not visible
    // yet but still need their room.
    if (b->isHidden()) continue;
    w += layout()->spacing() + b->width();
    h = std::max(h, b->height());
  }
  return QSize(w, h + m.top() + m.bottom());
}
