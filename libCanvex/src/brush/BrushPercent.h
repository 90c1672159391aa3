#pragma once
// Brush ratios are held as fractions and exchanged as whole percent.

#include <cmath>

namespace cxbrush {

inline double PercentToFraction(int percent) { return percent / 100.0; }

// Truncates toward zero, but a whole percent stored as percent / 100 reads
// back as itself: 0.29 * 100 is 28.999999999999996 in binary, and reading it
// as 28 lost the value at every restart and at every Cancel of the edit dialog.
inline int FractionToPercent(double fraction) {
  const double percent = fraction * 100;
  const double whole = std::round(percent);
  if (std::abs(percent - whole) < 1e-6) return static_cast<int>(whole);
  return static_cast<int>(percent);
}

}  // namespace cxbrush
