/*
 * Draws lines, outlines and image tiles through a QPainter. m_Pen holds the selected pen, and
 * ApplyPen carries it over to the painter as pen, composition mode and empty brush, so the shape
 * methods draw with whatever was selected last. DrawImage steps outside that state for one call
 * and puts the mode back.
 */
#include "QtDrawSurface.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

QtDrawSurface::QtDrawSurface(QPainter* painter, const void* document) : m_Painter(painter), m_Document(document) {
  m_Painter->setBrush(Qt::NoBrush);
  ApplyPen();
}

// Hands back the former pen so that a caller can select it again when done.
CXPen QtDrawSurface::SelectPen(const CXPen& pen) {
  const CXPen old = m_Pen;
  m_Pen = pen;
  ApplyPen();
  return old;
}

void QtDrawSurface::ApplyPen() {
  QPen pen;
  // Qt takes width 0 as a cosmetic pen that ignores the painter's scale, so the least width is 1.
  pen.setWidth(std::max(1, m_Pen.width));
  switch (m_Pen.style) {
    case PenStyle::kSolid: pen.setStyle(Qt::SolidLine); break;
    case PenStyle::kDash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::kDot: pen.setStyle(Qt::DotLine); break;
  }
  if (m_Pen.invert) {
    // XOR with white inverts the covered pixels, so drawing twice restores them.
    pen.setColor(Qt::white);
    m_Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  } else {
    pen.setColor(QColor(GetRValue(m_Pen.color), GetGValue(m_Pen.color), GetBValue(m_Pen.color)));
    m_Painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  m_Painter->setPen(pen);
  m_Painter->setBrush(Qt::NoBrush);
}

void QtDrawSurface::Line(POINT from, POINT to) {
  m_Painter->drawLine(from.x, from.y, to.x, to.y);
}

void QtDrawSurface::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return;
  std::vector<QPoint> pts;
  pts.reserve(count);
  for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
  m_Painter->drawPolyline(pts.data(), count);
}

void QtDrawSurface::Rectangle(const RECT& rect) {
  // Qt's outline reaches one pixel past the given width, hence the -1: left 10 and right 20 give
  // width 9 and, with a one-pixel pen, cover columns 10 to 19.
  m_Painter->drawRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
}

void QtDrawSurface::Ellipse(const RECT& rect) {
  m_Painter->drawEllipse(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
}

void QtDrawSurface::DrawImage(int x, int y, int w, int h, const cv::Mat& image, int sx, int sy) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4)) return;
  // Clip the source rectangle to the image.
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  // With y 5, sy -3 and h 10 the tile starts at y 8 with 7 rows from source row 0.
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  w = std::min(w, image.cols - sx);
  h = std::min(h, image.rows - sy);
  if (w <= 0 || h <= 0) return;
  QImage tile(w, h, QImage::Format_RGB32);
  if (tile.isNull()) return;  // memory ran short: this overlay is left out
  const int ch = image.channels();
  for (int r = 0; r < h; ++r) {
    const uchar* src = image.ptr<uchar>(sy + r) + sx * ch;
    auto* dst = reinterpret_cast<QRgb*>(tile.scanLine(r));
    for (int c = 0; c < w; ++c, src += ch) dst[c] = qRgb(src[2], src[1], src[0]);
  }
  // An inverting pen leaves the painter in XOR mode, which would mix the picture with what lies
  // below.
  const auto mode = m_Painter->compositionMode();
  m_Painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_Painter->drawImage(x, y, tile);
  m_Painter->setCompositionMode(mode);
}
