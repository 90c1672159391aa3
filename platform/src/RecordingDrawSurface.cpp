/*
 * Draws nothing: each drawing call is appended to calls_ together with the pen selected at that
 * moment, and Describe turns the list into text, one line per call in call order. SelectPen has to
 * come before the calls it is meant for, and hands back the previous pen so that a caller can
 * restore it.
 */
#include "platform/RecordingDrawSurface.h"

#include <opencv2/core/mat.hpp>

#include <sstream>

CXPen RecordingDrawSurface::SelectPen(const CXPen& pen) {
  CXPen prev = pen_;
  pen_ = pen;
  return prev;
}

void RecordingDrawSurface::Line(POINT from, POINT to) {
  calls_.push_back({Op::kLine, pen_, {from, to}});
}

void RecordingDrawSurface::Polyline(const POINT* points, int count) {
  Call c{Op::kPolyline, pen_, {}};
  // A null array or a count of zero or less still records a polyline, with no points.
  if (points && count > 0) c.points.assign(points, points + count);
  calls_.push_back(std::move(c));
}

void RecordingDrawSurface::Rectangle(const RECT& r) {
  calls_.push_back({Op::kRectangle, pen_, {{r.left, r.top}, {r.right, r.bottom}}});
}

void RecordingDrawSurface::Ellipse(const RECT& r) {
  calls_.push_back({Op::kEllipse, pen_, {{r.left, r.top}, {r.right, r.bottom}}});
}

void RecordingDrawSurface::DrawImage(int x, int y, int w, int h, const cv::Mat& image, int sx,
                                     int sy) {
  Call c{Op::kImage, pen_, {}};
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.sx = sx;
  c.sy = sy;
  // Of the image itself only the dimensions are kept, not the pixels.
  c.image_cols = image.cols;
  c.image_rows = image.rows;
  c.image_channels = image.channels();
  calls_.push_back(std::move(c));
}

std::string RecordingDrawSurface::Describe() const {
  // Indexed by the numeric value of Op, so the names must stay in the enumerators' order.
  static const char* const kNames[] = {"line", "polyline", "rectangle", "ellipse", "image"};
  std::ostringstream out;
  for (const Call& c : calls_) {
    // std::dec has to follow the colour because a stream keeps its base: a width of 10 would
    // otherwise print as "a".
    out << kNames[static_cast<int>(c.op)] << " pen(" << std::hex << c.pen.color << std::dec << ","
        << c.pen.width << "," << static_cast<int>(c.pen.style) << (c.pen.invert ? ",inv" : "")
        << ")";
    for (const POINT& p : c.points) out << " (" << p.x << "," << p.y << ")";
    if (c.op == Op::kImage) {
      out << " at " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
          << c.sy << " of " << c.image_cols << "x" << c.image_rows << "x" << c.image_channels;
    }
    out << "\n";
  }
  return out.str();
}
