/*
 * Turns points of the pane into hue, saturation and value, and those values back into marker
 * positions in the drawn image. ForSize lays out the pane; the ring and square tests and picks
 * then work from its circle alone. HSVCircleLayout repeats the same arithmetic in device pixels,
 * so a change to the radius or the insets must be made in both structs to keep clicks and picture
 * together.
 */
#include "panes/HSVCircleGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCos45 = 0.70710678118654752440;
constexpr double kPi = 3.14159265358979323846;
// The ring is this many pixels wide; the square keeps this far inside it.
constexpr int kRingWidth = 16;
constexpr int kSquareInset = 20;
constexpr int kSquarePickInset = 17;

// atan2 gives -pi to pi, and adding pi moves the seam to the left side: with dy_up 0, dx 1 gives
// 180 and dx -1 gives 360.
double HueOf(double dx, double dy_up) { return (std::atan2(dy_up, dx) + kPi) / (2 * kPi) * 360.0; }

}  // namespace

HSVCircleGeometry HSVCircleGeometry::ForSize(int w, int h) {
  HSVCircleGeometry g;
  const int side = std::min(w, h) - 10;
  if (side <= 0) return g;
  g.circle = QRect((w - side) / 2, (h - side) / 2, side, side);
  g.fg_box = QRect(5, h - 59, 32, 32);
  g.bg_box = QRect(27, h - 37, 32, 32);
  return g;
}

double HSVCircleGeometry::RingRadius() const {
  return std::min(circle.width(), circle.height()) * 0.5 - 2;
}

QPoint HSVCircleGeometry::RingCentre() const {
  return QPoint(circle.left() + circle.width() / 2, circle.top() + circle.height() / 2);
}

bool HSVCircleGeometry::OnRing(QPoint p) const {
  if (circle.isEmpty()) return false;
  const QPoint c = RingCentre();
  const double dist = std::hypot(double(p.x() - c.x()), double(p.y() - c.y()));
  const double rd = RingRadius();
  return rd - kRingWidth <= dist && dist <= rd;
}

double HSVCircleGeometry::HueAt(QPoint p) const {
  const QPoint c = RingCentre();
  return HueOf(p.x() - c.x(), c.y() - p.y());
}

// For a 190-pixel circle the radius is 93, so S0 is 95 - 0.707 * 73 = 43 and S1 is 95 + 0.707 * 76
// = 148, while ForImage puts q1 at 146.
int HSVCircleGeometry::SquareS0() const {
  return static_cast<int>(circle.width() / 2 - kCos45 * (static_cast<int>(RingRadius()) - kSquareInset));
}

int HSVCircleGeometry::SquareS1() const {
  return static_cast<int>(circle.width() / 2 + kCos45 * (static_cast<int>(RingRadius()) - kSquarePickInset));
}

bool HSVCircleGeometry::InSquare(QPoint p) const {
  if (circle.isEmpty()) return false;
  const int s0 = SquareS0(), s1 = SquareS1();
  if (s1 <= s0) return false;
  const int x = p.x() - circle.left(), y = p.y() - circle.top();
  return s0 <= x && x <= s1 && s0 <= y && y <= s1;
}

// Divides by the span unchecked, so InSquare must have accepted the point first; it refuses a span
// of zero or less.
void HSVCircleGeometry::SquarePick(QPoint p, double* s, double* v) const {
  const int s0 = SquareS0(), s1 = SquareS1();
  const double span = s1 - s0;
  *s = (p.x() - circle.left() - s0) / span;
  *v = (s1 - (p.y() - circle.top())) / span;
}

void HSVCircleGeometry::SquareDrag(QPoint p, double* s, double* v) const {
  const int s0 = SquareS0(), s1 = SquareS1();
  const int span = s1 - s0;
  // On a circle too small for the square both values become 0 instead of dividing by zero.
  if (span <= 0) {
    *s = *v = 0;
    return;
  }
  auto edge = [span](int f) {
    if (f < 0) return 0;
    return f > span ? span - 1 : f;
  };
  *s = edge(p.x() - circle.left() - s0) / double(span);
  *v = edge(s1 - (p.y() - circle.top())) / double(span);
}

HSVCircleLayout HSVCircleLayout::ForImage(int w, int h, double scale) {
  HSVCircleLayout l;
  l.scale = scale;
  l.cx = w / 2;
  l.cy = h / 2;
  l.R = static_cast<int>(std::min(w, h) * 0.5 - 2 * scale);
  const double d = (l.R - kSquareInset * scale) * kCos45;
  l.q0 = static_cast<int>(l.cx - d);
  l.q1 = static_cast<int>(l.cx + d);
  return l;
}

// The factor mid - R is negative, which puts hue 0 on the left: R 93, scale 1 and centre (95, 95)
// give (10, 95).
QPoint HSVCircleLayout::HueMarker(double hue) const {
  const double theta = hue / 360.0 * 2 * kPi;
  const double mid = 8 * scale;  // the middle of the ring
  return QPoint(static_cast<int>(cx + std::cos(theta) * (mid - R)), static_cast<int>(cy + std::sin(theta) * (R - mid)));
}

QPoint HSVCircleLayout::SquareMarker(double s, double v) const {
  const int n = SquareSide();
  return QPoint(static_cast<int>(n * s + q0), static_cast<int>(q1 - n * v));
}
