/*
 * Inverts 2x3 affine matrices and finds where an edge between two corners crosses a row. The
 * cv::Mat form of the inversion checks and unpacks its input, then relies on the array form for
 * the arithmetic.
 */
#include "tesselkit/TskAffine.h"

#include <cmath>

bool InvertAffineMat(const double m[6], double inv[6]) {
  const double det = m[0] * m[4] - m[1] * m[3];
  if (det == 0 || !std::isfinite(det)) return false;
  const double a = m[4] / det, b = -m[1] / det, d = -m[3] / det, e = m[0] / det;
  const double r[6] = {a, b, -(a * m[2] + b * m[5]), d, e, -(d * m[2] + e * m[5])};
  // The result is built in r first, so inv may be the same array as m.
  for (int i = 0; i < 6; ++i) inv[i] = r[i];
  return true;
}

bool InvertAffineMat(const cv::Mat* m, cv::Mat* inv) {
  if (m == nullptr || inv == nullptr || m->type() != CV_64FC1 || m->cols != 3 || (m->rows != 2 && m->rows != 3))
    return false;
  const double src[6] = {m->at<double>(0, 0), m->at<double>(0, 1), m->at<double>(0, 2),
                         m->at<double>(1, 0), m->at<double>(1, 1), m->at<double>(1, 2)};
  double out[6];
  if (!InvertAffineMat(src, out)) return false;
  cv::Mat(2, 3, CV_64FC1, out).copyTo(*inv);
  return true;
}

bool AfIntersect(const double c1[4], const double c2[4], double row, double* wx, double* ix, double* iy) {
  const double y1 = c1[3], y2 = c2[3];
  if (y1 == y2) return false;
  // The range includes the smaller end and excludes the larger, so a corner where one edge ends
  // and the next continues downwards is counted once, not twice.
  if (row < std::fmin(y1, y2) || row >= std::fmax(y1, y2)) return false;
  const double t = (row - y1) / (y2 - y1);
  *wx = c1[2] + t * (c2[2] - c1[2]);
  *ix = c1[0] + t * (c2[0] - c1[0]);
  *iy = c1[1] + t * (c2[1] - c1[1]);
  return true;
}
