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

void DabFalloff::RowSpans(int y0, int y1, int x0, int x1, DabRowSpan* spans) const {
  // Columns' steps in the same order on two rows at once, so every rounding
  // is the same; its branches become lane masks.
  const __m128d cy = _mm_set1_pd(m_Shape.cy), cx = _mm_set1_pd(m_Shape.cx), half = _mm_set1_pd(0.5);
  const __m128d outer2 = _mm_set1_pd(m_Outer2), mid = _mm_set1_pd(m_Shape.cx - 0.5);
  const __m128d lo = _mm_set1_pd(x0), hi = _mm_set1_pd(x1), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
  const auto mask_add = [](__m128d v, __m128d mask, __m128d d) { return _mm_add_pd(v, _mm_and_pd(mask, d)); };
  // ClampFloor: lo where !(v > lo) (NaN included), hi where v >= hi, else floor(v).
  const auto clamp_floor = [&](__m128d v) {
    const __m128d c = _mm_min_pd(_mm_max_pd(v, lo), hi);  // maxpd gives lo for NaN
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(c));
    return _mm_sub_pd(t, _mm_and_pd(_mm_cmplt_pd(c, t), one));
  };
  const auto column_d2 = [&](__m128d x, __m128d dy2) {
    const __m128d dx = _mm_add_pd(_mm_sub_pd(x, cx), half);
    return _mm_add_pd(_mm_mul_pd(dx, dx), dy2);
  };
  for (int y = y0; y < y1; y += 2) {
    const int yb = y + 1 < y1 ? y + 1 : y;  // an odd last row is taken twice
    const __m128d dy = _mm_add_pd(_mm_sub_pd(_mm_set_pd(yb, y), cy), half);
    const __m128d dy2 = _mm_mul_pd(dy, dy);
    const __m128d hit = _mm_cmpgt_pd(outer2, dy2);
    const __m128d chord = _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(outer2, dy2), _mm_setzero_pd()));
    __m128d first = clamp_floor(_mm_sub_pd(mid, chord));
    __m128d last = clamp_floor(_mm_add_pd(_mm_add_pd(mid, chord), two));
    first = mask_add(first, _mm_andnot_pd(_mm_cmplt_pd(column_d2(first, dy2), outer2), _mm_cmplt_pd(first, last)),
                     one);
    last = mask_add(last,
                    _mm_andnot_pd(_mm_cmplt_pd(column_d2(_mm_sub_pd(last, one), dy2), outer2),
                                  _mm_cmplt_pd(first, last)),
                    _mm_set1_pd(-1.0));
    const __m128d keep = _mm_and_pd(hit, _mm_cmplt_pd(first, last));
    last = _mm_or_pd(_mm_and_pd(keep, last), _mm_andnot_pd(keep, first));
    alignas(16) int f[4], l[4];
    alignas(16) double d[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(f), _mm_cvttpd_epi32(first));
    _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_cvttpd_epi32(last));
    _mm_store_pd(d, dy2);
    spans[y - y0] = DabRowSpan{f[0], l[0], d[0]};
    if (yb != y) spans[yb - y0] = DabRowSpan{f[1], l[1], d[1]};
  }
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
