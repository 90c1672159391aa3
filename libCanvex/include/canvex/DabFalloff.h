#pragma once
// The coverage of a round dab, four pixels at a time with SSE2. Every value
// equals CXEMBrush::GetBrushFalloffAlpha for its pixel, byte for byte:
// pixels inside the inner radius and outside the outer one are sorted by the
// same double comparisons; in the ring between them the square root is the
// same single-precision one, and the smoothstep after it runs in single
// precision within a proven bound of the double one. A pixel whose value the
// bound cannot settle (a value within the bound of a whole number, about one
// in a thousand) takes the exact one-pixel falloff.
//
// The four-pixel kernel is inline so that a stamp can blend each group of
// pixels as it is computed. A DabFalloff holds only constants of its dab;
// its const members may run on any thread.

#include <cmath>
#include <emmintrin.h>

namespace cxbrush {

struct DabShape {
  double cx, cy;  // dab centre
  double inner, outer;
  int alpha;  // opacity byte
};

// A dab's constants in SSE lanes, for a local copy that stays in registers.
struct DabLanes {
  __m128d inner2, outer2;
  __m128 outer, inv_width, alpha2, alpha3, margin;
  __m128i alpha_i;
};

// The columns [first, last) of one row of a dab (empty when first == last)
// and the row's dy².
struct DabRowSpan {
  int first, last;
  double dy2;
};

class DabFalloff {
 public:
  explicit DabFalloff(const DabShape& s);

  const DabShape& Shape() const { return m_Shape; }
  DabLanes Lanes() const { return m_Lanes; }

  // The columns [*first, *last) of [x0, x1) in row y outside which every
  // pixel has coverage 0, and the row's squared distance dy². False when
  // the row misses the dab.
  bool Columns(int y, int x0, int x1, int* first, int* last, double* dy2) const {
    const double dy = y - m_Shape.cy + 0.5;
    *dy2 = dy * dy;
    *first = *last = x0;
    // Every d² of the row is at least dy²: a row outside the outer radius is empty.
    if (!(m_Outer2 > *dy2)) return false;
    // A column whose centre lies a pixel or more beyond the chord has d²
    // above outer² by more than any rounding; the one column nearer than
    // that on each side is tested exactly. (Along a row d² falls and then
    // rises, rounding included, so past a column outside all are outside.)
    const double chord = std::sqrt(m_Outer2 - *dy2);
    const double mid = m_Shape.cx - 0.5;  // where the row's d² is least
    *first = ClampFloor(mid - chord, x0, x1);
    *last = ClampFloor(mid + chord + 2.0, x0, x1);
    if (*first < *last && !(ColumnD2(*first, *dy2) < m_Outer2)) ++*first;
    if (*first < *last && !(ColumnD2(*last - 1, *dy2) < m_Outer2)) --*last;
    return *first < *last;
  }

  // Columns for the rows y0 .. y1 - 1, two rows a step in double lanes:
  // spans[i] is what Columns gives for row y0 + i (its first, last and dy²,
  // bit for bit), with last == first where Columns returns false.
  void RowSpans(int y0, int y1, int x0, int x1, DabRowSpan* spans) const;

  // Writes dx² of columns x0 .. x1 - 1, rounded as the one-pixel falloff
  // rounds it, into dx2[0 .. x1 - x0), and a value beyond the outer radius
  // into the three entries after them (lanes past a row's end read those).
  void ColumnDx2(int x0, int x1, double* dx2) const;

  // Writes the coverage of pixels x0 .. x1 - 1 of row y into cov[0 .. x1 - x0).
  void Row(int y, int x0, int x1, int* cov) const;

  // Like Row for the columns Columns gives ([*first, *last), empty when the
  // row misses), writing only cov[*first - x0 .. *last - x0).
  void Run(int y, int x0, int x1, int* cov, int* first, int* last) const;

 private:
  // d² of pixel x in a row of the given dy², rounded as the one-pixel falloff
  // rounds it.
  double ColumnD2(int x, double dy2) const {
    const double dx = x - m_Shape.cx + 0.5;
    return dx * dx + dy2;
  }

  // floor(v) kept inside [lo, hi]; NaN gives lo.
  static int ClampFloor(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    const int i = static_cast<int>(v);
    return i - (v < i);
  }

  DabShape m_Shape;
  double m_Outer2;
  DabLanes m_Lanes;
};

// Replaces the lanes of v marked in `unsure` by the exact falloff of pixels
// x + lane of row y.
__m128i DabSettleLanes(const DabShape& s, int y, int x, __m128i v, int unsure);

// Coverage of pixels x .. x + 3 of row y in four 32-bit lanes; dx2 points at
// column x's entry of ColumnDx2, dy2 holds the row's dy² (from Columns) in
// both lanes.
inline __m128i DabFalloffFour(const DabShape& s, const DabLanes& k, int y, __m128d dy2, int x, const double* dx2) {
  // d² exactly as the one-pixel falloff rounds it.
  const __m128d d2a = _mm_add_pd(_mm_loadu_pd(dx2), dy2);
  const __m128d d2b = _mm_add_pd(_mm_loadu_pd(dx2 + 2), dy2);
  // Two double lane masks narrowed to four 32-bit lane masks.
  auto narrow = [](__m128d a, __m128d b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  const __m128i is_in = narrow(_mm_cmpgt_pd(k.inner2, d2a), _mm_cmpgt_pd(k.inner2, d2b));
  const __m128i settled = _mm_or_si128(is_in, narrow(_mm_cmpge_pd(d2a, k.outer2), _mm_cmpge_pd(d2b, k.outer2)));
  const __m128i inside = _mm_and_si128(is_in, k.alpha_i);
  if (_mm_movemask_ps(_mm_castsi128_ps(settled)) == 15) return inside;
  // The ring: the float square root of d² rounded to float, then the
  // smoothstep (3 - 2t) t² alpha with t = (outer - d) / (outer - inner) in
  // float; its value minus and plus the margin truncate alike wherever the
  // exact double value truncates to the same whole number.
  const __m128 d = _mm_sqrt_ps(_mm_movelh_ps(_mm_cvtpd_ps(d2a), _mm_cvtpd_ps(d2b)));
  const __m128 t = _mm_mul_ps(_mm_sub_ps(k.outer, d), k.inv_width);
  const __m128 p = _mm_mul_ps(_mm_sub_ps(k.alpha3, _mm_mul_ps(k.alpha2, t)), _mm_mul_ps(t, t));
  const __m128i lo = _mm_cvttps_epi32(_mm_sub_ps(p, k.margin));
  const __m128i hi = _mm_cvttps_epi32(_mm_add_ps(p, k.margin));
  const __m128i v = _mm_or_si128(inside, _mm_andnot_si128(settled, lo));
  const int unsure = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(settled, _mm_cmpeq_epi32(lo, hi)))) ^ 15;
  return unsure ? DabSettleLanes(s, y, x, v, unsure) : v;
}

}  // namespace cxbrush
