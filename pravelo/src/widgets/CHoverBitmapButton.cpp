/*
 * Paints a button from up to three pixmaps, chosen by whether it is held down, marked checked by
 * its owner or under the cursor. The enter and leave events and the checked setter change a flag
 * and ask for a repaint; the choice is made in ShownImage at paint time. Until LoadHoverBitmaps
 * has succeeded there is nothing to draw.
 */
#include "widgets/CHoverBitmapButton.h"

#include <QEnterEvent>
#include <QIcon>
#include <QPainter>

namespace {

// The image at the button's scale; QIcon picks the "@2x" file on a 200 %
// screen. Null when the resource does not exist.
QPixmap LoadImage(const QString& path, qreal dpr) {
  const QPixmap plain(path);
  if (plain.isNull()) return QPixmap();
  const QIcon icon(path);
  QPixmap scaled = icon.pixmap(plain.size(), dpr);
  return scaled.isNull() ? plain : scaled;
}

}  // namespace

CHoverBitmapButton::CHoverBitmapButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

bool CHoverBitmapButton::LoadHoverBitmaps(const QString& normal, const QString& hover,
                                          const QString& pressed) {
  m_Hover = QPixmap();
  const qreal dpr = devicePixelRatioF();
  m_Hover = LoadImage(hover, dpr);
  // The hover image alone decides the result. With a missing normal or pressed image the call
  // still returns true, and the button paints nothing in that state.
  if (m_Hover.isNull()) {
    m_Normal = m_Pressed = QPixmap();
    update();
    return false;
  }
  m_Normal = LoadImage(normal, dpr);
  m_Pressed = LoadImage(pressed, dpr);
  updateGeometry();
  update();
  return true;
}

void CHoverBitmapButton::SetCheckedState(bool checked) {
  if (m_bChecked == checked) return;
  m_bChecked = checked;
  update();
}

int CHoverBitmapButton::ShownImage() const {
  if (m_bChecked || isDown()) return 2;
  return m_bHover ? 1 : 0;
}

QSize CHoverBitmapButton::sizeHint() const {
  // The size is in logical pixels: a 48 x 48 image at ratio 2 gives 24 x 24. Without a normal
  // image the hover one sets it.
  const QPixmap& p = m_Normal.isNull() ? m_Hover : m_Normal;
  if (p.isNull()) return QSize(24, 24);
  return p.deviceIndependentSize().toSize();
}

void CHoverBitmapButton::paintEvent(QPaintEvent*) {
  const QPixmap* image = &m_Normal;
  switch (ShownImage()) {
    case 1: image = &m_Hover; break;
    case 2: image = &m_Pressed; break;
    default: break;
  }
  if (image->isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(QPoint(0, 0), *image);
}

void CHoverBitmapButton::enterEvent(QEnterEvent* event) {
  m_bHover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CHoverBitmapButton::leaveEvent(QEvent* event) {
  m_bHover = false;
  update();
  QAbstractButton::leaveEvent(event);
}
