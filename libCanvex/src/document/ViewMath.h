#pragma once
// The view's affine arithmetic (pure functions).

#include <opencv2/core.hpp>

#include "platform/WinTypes.h"

namespace document_detail {

// Image to window: the image is mirrored, rotated and scaled about `center`
// and then moved by `pos`.
cv::Matx33d ViewMatrix(int zoom_percent, double rot_degrees, cv::Point2d center, cv::Point2d pos, bool flip_h,
                       bool flip_v);

// Inverse of the affine part (top two rows) of m; zeros when m is singular.
cv::Matx23d InverseAffine(const cv::Matx33d& m);

// (x, y) through the top two rows of an affine matrix, computed in T.
template <typename T, typename M>
inline cv::Point_<T> MapPoint(const M& m, T x, T y) {
  return cv::Point_<T>(m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2));
}

// The bounding rectangle of the four mapped corners, each coordinate truncated.
RECT MapRect(const cv::Matx23d& a, const RECT& r);

}  // namespace document_detail
