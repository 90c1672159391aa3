/*
 * Keeps the area in bed units and converts only at the border to the widget: AreaInWidget maps it
 * to pixels for painting and BedPoint maps mouse positions back. Both build on PictureRect, so
 * drawing and dragging still agree after a resize. The setters store a value and ask for a
 * repaint. A drag does not touch m_Area; it emits AreaDragged, and the new area shows once the
 * receiver calls SetArea.
 */
#include "dialogs/ScanPreview.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ScanPreview::ScanPreview(QWidget* parent) : QWidget(parent) {
  setObjectName("ScanPreview");
  setMinimumSize(160, 200);
  setCursor(Qt::CrossCursor);
}

void ScanPreview::SetBed(const ScanRange& x, const ScanRange& y) {
  m_X = x;
  m_Y = y;
  update();
}

void ScanPreview::SetArea(double left, double top, double right, double bottom) {
  // Normalized, so edges given in the wrong order still make a rectangle that can be drawn.
  m_Area = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
  update();
}

void ScanPreview::SetPicture(const QImage& picture) {
  m_Picture = picture;
  m_Message.clear();
  update();
}

void ScanPreview::SetMessage(const QString& text) {
  m_Message = text;
  update();
}

QRectF ScanPreview::PictureRect() const {
  // The bed's shape, fitted and centred; the picture fills it.
  const double bed_w = m_X.max - m_X.min, bed_h = m_Y.max - m_Y.min;
  // The bed decides the shape; without one the picture does, and with neither it is 3:4. In a 240
  // x 300 widget the margins leave 232 x 292, so a bed of 210 x 297 is drawn about 206.5 x 292,
  // starting near x = 16.8.
  QSizeF shape = bed_w > 0 && bed_h > 0 ? QSizeF(bed_w, bed_h) : QSizeF(m_Picture.size());
  if (shape.isEmpty()) shape = QSizeF(3, 4);
  const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
  shape.scale(box.size(), Qt::KeepAspectRatio);
  return QRectF(box.center() - QPointF(shape.width() / 2, shape.height() / 2), shape);
}

QPointF ScanPreview::BedPoint(QPointF p) const {
  const QRectF pic = PictureRect();
  if (pic.isEmpty()) return QPointF(m_X.min, m_Y.min);
  // A drag may leave the picture; the clamp then holds the point on the bed's edge.
  const double fx = std::clamp((p.x() - pic.left()) / pic.width(), 0.0, 1.0);
  const double fy = std::clamp((p.y() - pic.top()) / pic.height(), 0.0, 1.0);
  return QPointF(m_X.min + fx * (m_X.max - m_X.min), m_Y.min + fy * (m_Y.max - m_Y.min));
}

QRectF ScanPreview::AreaInWidget() const {
  const QRectF pic = PictureRect();
  const double bed_w = m_X.max - m_X.min, bed_h = m_Y.max - m_Y.min;
  // The empty result tells paintEvent to skip the dimming and the outline; the test also keeps the
  // divisions below away from zero.
  if (bed_w <= 0 || bed_h <= 0 || m_Area.isEmpty()) return QRectF();
  auto map = [&](QPointF b) {
    return QPointF(pic.left() + (b.x() - m_X.min) / bed_w * pic.width(),
                   pic.top() + (b.y() - m_Y.min) / bed_h * pic.height());
  };
  return QRectF(map(m_Area.topLeft()), map(m_Area.bottomRight()));
}

void ScanPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Mid));
  const QRectF pic = PictureRect();
  if (!m_Picture.isNull()) {
    p.drawImage(pic, m_Picture);
  } else {
    p.fillRect(pic, Qt::white);
  }
  const QRectF area = AreaInWidget();
  if (!area.isEmpty()) {
    // Dim what stays outside the area, then outline the area.
    QPainterPath outside;
    outside.addRect(pic);
    QPainterPath inside;
    inside.addRect(area);
    p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 40));
    p.setPen(QPen(QColor(0, 120, 215), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
  }
  p.setPen(QPen(palette().color(QPalette::Dark), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(pic);
  // A message is drawn over an existing picture too, since SetMessage keeps the picture;
  // SetPicture clears the message.
  if (!m_Message.isEmpty() || m_Picture.isNull()) {
    const QString text = m_Message.isEmpty() ? QStringLiteral("「プレビュー」で原稿を確かめられます") : m_Message;
    // On a band of its own, so it reads over any picture; Japanese has no
    // spaces to break at.
    const QRectF band = p.boundingRect(pic.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWrapAnywhere, text)
                            .adjusted(-6, -4, 6, 4);
    p.fillRect(band, QColor(255, 255, 255, 220));
    p.setPen(QColor(0, 0, 0));
    p.drawText(band, Qt::AlignCenter | Qt::TextWrapAnywhere, text);
  }
}

void ScanPreview::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_X.max <= m_X.min || m_Y.max <= m_Y.min) return;
  m_Dragging = true;
  m_DragStart = BedPoint(event->position());
}

void ScanPreview::mouseMoveEvent(QMouseEvent* event) {
  if (m_Dragging) EmitDrag(event->position());
}

void ScanPreview::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button does not end the drag.
  if (!m_Dragging || event->button() != Qt::LeftButton) return;
  EmitDrag(event->position());
  m_Dragging = false;
}

void ScanPreview::EmitDrag(QPointF to) {
  // Dragging up or to the left works too: from (100, 80) to (40, 20) gives left 40, top 20, right
  // 100, bottom 80.
  const QRectF r = QRectF(m_DragStart, BedPoint(to)).normalized();
  // A click without a drag keeps the area.
  if (r.width() <= 0 || r.height() <= 0) return;
  emit AreaDragged(r.left(), r.top(), r.right(), r.bottom());
}
