/*
 * Builds the view matrix, inverts it and maps rectangles through an affine matrix. InverseAffine
 * reduces the 3 x 3 matrix to the 2 x 3 form that MapRect takes.
 */
#include "document/ViewMath.h"

#include <algorithm>
#include <cmath>

namespace document_detail {

cv::Matx33d ViewMatrix(int zoom_percent, double rot_degrees, cv::Point2d center, cv::Point2d pos, bool flip_h,
                       bool flip_v) {
  const double s = zoom_percent / 100.0;
  const double r = rot_degrees * 0.017453292519943295;
  const double cs = s * std::cos(r);
  double sn = s * std::sin(r);
  const double m00 = flip_h ? -cs : cs;
  const double m01 = flip_v ? -sn : sn;
  // flip_h negates the first column (m00, m10), flip_v the second (m01, m11). sn may change sign
  // only after m01 is taken from it, or a horizontal flip would alter the second column too.
  if (flip_h) sn = -sn;
  const double m10 = -sn;
  const double m11 = flip_v ? -cs : cs;
  // The offsets make `center` land on center + pos: at zoom 200 without rotation, center.x 50 and
  // pos.x 0 give m02 = -50, and 2 * 50 - 50 = 50.
  const double m02 = (1 - m00) * center.x - center.y * m01 + pos.x;
  const double m12 = (1 - m11) * center.y - center.x * m10 + pos.y;
  return cv::Matx33d(m00, m01, m02, m10, m11, m12, 0, 0, 1);
}

cv::Matx23d InverseAffine(const cv::Matx33d& m) {
  const double det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  // A zoom of 0 ends here; the zero matrix then maps every point to (0, 0).
  if (det == 0 || !std::isfinite(det)) return cv::Matx23d::zeros();
  const double a = m(1, 1) / det, b = -m(0, 1) / det;
  const double c = -m(1, 0) / det, d = m(0, 0) / det;
  return cv::Matx23d(a, b, -(a * m(0, 2) + b * m(1, 2)), c, d, -(c * m(0, 2) + d * m(1, 2)));
}

RECT MapRect(const cv::Matx23d& a, const RECT& r) {
  const double xs[4] = {double(r.left), double(r.right), double(r.right), double(r.left)};
  const double ys[4] = {double(r.top), double(r.top), double(r.bottom), double(r.bottom)};
  int minx = 0, miny = 0, maxx = 0, maxy = 0;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d p = MapPoint(a, xs[i], ys[i]);
    // The cast drops the fraction toward zero: 2.9 becomes 2 and -1.5 becomes -1.
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    if (i == 0 || x < minx) minx = x;
    if (i == 0 || y < miny) miny = y;
    if (i == 0 || x > maxx) maxx = x;
    if (i == 0 || y > maxy) maxy = y;
  }
  return RECT{minx, miny, maxx, maxy};
}

}  // namespace document_detail
