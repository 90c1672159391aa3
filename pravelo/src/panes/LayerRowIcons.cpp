/*
 * Draws both icons from offsets to the given box, back to front, so later shapes cover earlier
 * ones. Each function saves the painter first and restores it at the end, so its pen, brush and
 * antialiasing do not leak into the caller's drawing.
 */
#include "panes/LayerRowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>

void DrawVisibilityIcon(QPainter& painter, const QRect& box, bool visible) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(Qt::white);
  // The half-pixel inset centres the 1-pixel pen on whole pixels; on the box's own edge,
  // antialiasing would smear the line over two.
  painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
  if (visible) {
    const QRectF r = QRectF(box).adjusted(2, 4, -2, -4);
    QPainterPath eye;
    eye.moveTo(r.left(), r.center().y());
    // A quadratic curve goes only halfway to its control point: in a box 20 high the middle is at
    // 10 and the control at 1, so the lid peaks at 5.5.
    eye.quadTo(r.center().x(), r.top() - 3, r.right(), r.center().y());
    eye.quadTo(r.center().x(), r.bottom() + 3, r.left(), r.center().y());
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(eye);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawEllipse(r.center(), 2.5, 2.5);
  }
  painter.restore();
}

void DrawFolderIcon(QPainter& painter, const QRect& box, bool open) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(box).adjusted(3, 8, -3, -6);
  const QColor edge(140, 105, 30), back(230, 185, 80), front(250, 215, 120);
  painter.setPen(QPen(edge, 1));
  // The back with its tab.
  QPainterPath back_path;
  back_path.moveTo(r.left(), r.top());
  back_path.lineTo(r.left() + r.width() * 0.4, r.top());
  back_path.lineTo(r.left() + r.width() * 0.5, r.top() + 4);
  back_path.lineTo(r.right(), r.top() + 4);
  back_path.lineTo(r.right(), r.bottom());
  back_path.lineTo(r.left(), r.bottom());
  back_path.closeSubpath();
  painter.setBrush(back);
  painter.drawPath(back_path);
  if (open) {
    // The front leans forward, showing the inside.
    QPainterPath front_path;
    // The top edge runs past the back on the right and the bottom stops short, which makes the
    // slant; the 3-pixel margin keeps the overhang inside the box.
    front_path.moveTo(r.left() + 5, r.top() + 10);
    front_path.lineTo(r.right() + 2, r.top() + 10);
    front_path.lineTo(r.right() - 3, r.bottom());
    front_path.lineTo(r.left(), r.bottom());
    front_path.closeSubpath();
    painter.setBrush(front);
    painter.drawPath(front_path);
  } else {
    painter.setBrush(front);
    painter.drawRect(QRectF(r.left(), r.top() + 7, r.width(), r.height() - 7));
  }
  painter.restore();
}
