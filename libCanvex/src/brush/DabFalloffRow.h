#pragma once
// The coverage bytes of one row of a round dab, two pixels at a time with
// SSE2 in double precision. Every value equals CXEMBrush::GetBrushFalloffAlpha
// for its pixel: the same operations in the same order, the square root
// taken in single precision (rounded to float, square-rooted, widened back).

namespace cxbrush {

struct DabShape {
  double cx, cy;      // dab centre
  double inner, outer;
  int alpha;          // opacity byte
};

// Writes the coverage of pixels x0 .. x1 - 1 of row y into cov[0 .. x1 - x0).
void DabFalloffRow(const DabShape& s, int y, int x0, int x1, int* cov);

}  // namespace cxbrush
