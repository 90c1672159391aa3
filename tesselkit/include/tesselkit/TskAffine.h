#pragma once
// Affine helpers for the view transform. Pure functions, safe on any thread.

#include <opencv2/core.hpp>

// Inverse of the 2 x 3 affine matrix m = [m00 m01 m02; m10 m11 m12] (row
// major). Returns false and leaves inv untouched when m is singular.
bool InvertAffineMat(const double m[6], double inv[6]);

// The same on a CV_64FC1 matrix of 2 x 3 (or 3 x 3, whose top two rows are
// used); inv becomes a 2 x 3 CV_64FC1 matrix. False on a wrong type or size
// or a singular matrix (inv untouched).
bool InvertAffineMat(const cv::Mat* m, cv::Mat* inv);

// One corner of a mapped image edge: image x, image y, window x, window y.
// Tests whether the edge from c1 to c2 crosses the window row `row`: true
// when min(c1 wy, c2 wy) <= row < max(c1 wy, c2 wy) (a horizontal edge never
// crosses). On true writes the crossing's window x and image x, y (linear
// along the edge); on false the outputs are left alone.
bool AfIntersect(const double c1[4], const double c2[4], double row, double* wx, double* ix, double* iy);
