#pragma once
// Where the parts of the HSV circle pane lie and what a point on them picks.
// The pane is a hue ring around a saturation/value square, centred in the
// largest square that fits 5 pixels inside the pane, with the foreground
// and background colour boxes in the bottom-left corner (the background box
// 22 pixels right of and below the foreground box, partly under it).
//
// Hue runs round the ring with 0 (and 360) on the left, 90 at the bottom,
// 180 on the right and 270 at the top. In the square saturation grows to the
// right and value upwards; the pick area reaches about two pixels past the
// drawn square on the right and at the bottom, where S reaches 1 and V 0.
//
// Plain value type; all coordinates are the pane's, in pixels.

#include <QPoint>
#include <QRect>

struct HSVCircleGeometry {
  QRect circle;  // the ring's bounding square; empty when the pane is too small
  QRect fg_box;  // foreground colour box, 32 x 32
  QRect bg_box;  // background colour box, 32 x 32

  // For a pane of w x h pixels. A pane 10 pixels or less in either
  // direction has an empty circle and empty boxes: nothing shows or hits.
  static HSVCircleGeometry ForSize(int w, int h);

  // The ring's outer radius for hit tests (not truncated) and its centre.
  double RingRadius() const;
  QPoint RingCentre() const;
  // Whether the point lies on the ring, and the hue (degrees) of any point
  // as seen from the ring's centre.
  bool OnRing(QPoint p) const;
  double HueAt(QPoint p) const;

  // The square's pick span, in the circle's own coordinates: s0 .. s1 on
  // both axes.
  int SquareS0() const;
  int SquareS1() const;
  // Whether the point lies in the square's pick area, and S and V there.
  bool InSquare(QPoint p) const;
  void SquarePick(QPoint p, double* s, double* v) const;
  // S and V while dragging from the square: points outside it give the
  // nearest edge value, at most (span - 1) / span.
  void SquareDrag(QPoint p, double* s, double* v) const;

  // Background box hit (left and top inclusive, right and bottom exclusive).
  bool InBackgroundBox(QPoint p) const { return bg_box.contains(p); }
};

// The drawn ring and square inside the circle's w x h image (device
// pixels; `scale` is the screen's pixel ratio, 1 at 100 %).
struct HSVCircleLayout {
  int cx = 0, cy = 0;  // centre
  int R = 0;           // outer radius of the ring
  int q0 = 0, q1 = 0;  // the square spans q0 .. q1 - 1 on both axes
  double scale = 1;
  static HSVCircleLayout ForImage(int w, int h, double scale);
  int SquareSide() const { return q1 - q0; }
  // The centres of the hue and saturation/value markers.
  QPoint HueMarker(double hue) const;
  QPoint SquareMarker(double s, double v) const;
};
