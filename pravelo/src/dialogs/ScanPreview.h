#pragma once
// The preview of the scan dialog: a low-resolution picture of the device's
// whole bed, fitted into the widget, with the chosen area drawn over it.
// Dragging over the picture chooses a new area. Without a picture it shows
// a line of text (what to do, or why the preview failed).
//
// Coordinates: the area is in the device's units (millimetres or pixels)
// over the bed from (x.min, y.min) to (x.max, y.max), which the picture
// covers.
//
// GUI thread only.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "scan/ScanTypes.h"

class ScanPreview : public QWidget {
  Q_OBJECT
 public:
  explicit ScanPreview(QWidget* parent = nullptr);

  void SetBed(const ScanRange& x, const ScanRange& y);
  void SetArea(double left, double top, double right, double bottom);
  void SetPicture(const QImage& picture);
  void SetMessage(const QString& text);
  const QImage& Picture() const { return m_Picture; }
  // The bed point under a widget point, clamped to the bed.
  QPointF BedPoint(QPointF widget_point) const;
  // Where the picture is drawn in the widget.
  QRectF PictureRect() const;

  QSize sizeHint() const override { return QSize(240, 300); }

 signals:
  void AreaDragged(double left, double top, double right, double bottom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF AreaInWidget() const;
  void EmitDrag(QPointF to);

  ScanRange m_X, m_Y;
  QRectF m_Area;  // bed units
  QImage m_Picture;
  QString m_Message;
  bool m_Dragging = false;
  QPointF m_DragStart;  // bed units
};
