#pragma once
// Brush ratios are held as fractions and exchanged as whole percent.

namespace cxbrush {

inline double PercentToFraction(int percent) { return percent / 100.0; }

// Truncates toward zero: a stored 0.29 reads back as 28.
inline int FractionToPercent(double fraction) { return static_cast<int>(fraction * 100); }

}  // namespace cxbrush
