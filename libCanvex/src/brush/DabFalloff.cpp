#include "canvex/DabFalloff.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvex/CXEMBrush.h"

namespace cxbrush {

namespace {

// A bound on |float smoothstep - exact double smoothstep| plus the rounding
// of the margin test itself, doubled to spare. With u = 2^-24 the float
// rounding unit and T = (outer - d) / (outer - inner) computed exactly: the
// float t is off T by at most u (|outer| / width + 3) (outer rounded to
// float, then a subtraction, the reciprocal and a product); the smoothstep
// (3 - 2t) t^2 has a slope of at most 1.5, so this moves the value by 1.5
// alpha times that; its four float operations add at most 5 u alpha; the
// test value +- margin is rounded within u (alpha + 1); the exact double
// value lies within 1e-12 of the true one.
double RingMargin(const DabShape& s) {
  constexpr double kUnit = 1.0 / (1 << 24);
  const double slope_part = 1.5 * (std::fabs(s.outer) / (s.outer - s.inner) + 3.0);
  const double alpha = std::fabs(s.alpha);
  return 2.0 * (kUnit * (alpha * (slope_part + 5.0) + alpha + 1.0) + 1e-12);
}

}  // namespace

DabFalloff::DabFalloff(const DabShape& s) : m_Shape(s), m_Outer2(s.outer * s.outer) {
  double margin = RingMargin(s);
  // A ring too thin or too wide for the bound to be of use (never one of the
  // brushes' own dabs): a margin this wide sends every ring pixel to the
  // exact path.
  if (!(margin < 0.25)) margin = 1e9;
  m_Lanes.inner2 = _mm_set1_pd(s.inner * s.inner);
  m_Lanes.outer2 = _mm_set1_pd(m_Outer2);
  m_Lanes.outer = _mm_set1_ps(static_cast<float>(s.outer));
  m_Lanes.inv_width = _mm_set1_ps(static_cast<float>(1.0 / (s.outer - s.inner)));
  m_Lanes.alpha2 = _mm_set1_ps(static_cast<float>(2 * s.alpha));
  m_Lanes.alpha3 = _mm_set1_ps(static_cast<float>(3 * s.alpha));
  m_Lanes.margin = _mm_set1_ps(static_cast<float>(margin));
  m_Lanes.alpha_i = _mm_set1_epi32(s.alpha);
}

void DabFalloff::ColumnDx2(int x0, int x1, double* dx2) const {
  for (int x = x0; x < x1; ++x) {
    const double dx = x - m_Shape.cx + 0.5;
    dx2[x - x0] = dx * dx;
  }
  for (int i = 0; i < 3; ++i) dx2[x1 - x0 + i] = m_Outer2 + 1.0;
}

__m128i DabSettleLanes(const DabShape& s, int y, int x, __m128i v, int unsure) {
  alignas(16) int lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  for (; unsure; unsure &= unsure - 1) {
    const int i = __builtin_ctz(static_cast<unsigned>(unsure));
    lanes[i] = CXEMBrush::GetBrushFalloffAlpha(x + i, y, s.cx, s.cy, s.inner, s.outer, s.alpha);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

void DabFalloff::Run(int y, int x0, int x1, int* cov, int* first, int* last) const {
  double dy2_value;
  if (!Columns(y, x0, x1, first, last, &dy2_value)) {
    *last = *first;
    return;
  }
  const int n = *last - *first;
  thread_local std::vector<double> dx2;
  if (dx2.size() < static_cast<size_t>(n + 3)) dx2.resize(static_cast<size_t>(n + 3));
  ColumnDx2(*first, *last, dx2.data());
  const DabLanes k = m_Lanes;
  const __m128d dy2 = _mm_set1_pd(dy2_value);
  int* out = cov + (*first - x0);
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), DabFalloffFour(m_Shape, k, y, dy2, *first + i, &dx2[i]));
  if (i < n) {
    // The last one to three pixels: four lanes computed, the valid ones kept.
    alignas(16) int tail[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(tail), DabFalloffFour(m_Shape, k, y, dy2, *first + i, &dx2[i]));
    for (int j = 0; i + j < n; ++j) out[i + j] = tail[j];
  }
}

void DabFalloff::Row(int y, int x0, int x1, int* cov) const {
  if (x1 <= x0) return;
  int first, last;
  Run(y, x0, x1, cov, &first, &last);
  std::fill(cov, cov + (first - x0), 0);
  std::fill(cov + (last - x0), cov + (x1 - x0), 0);
}

}  // namespace cxbrush
