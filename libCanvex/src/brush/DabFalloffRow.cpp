/*
 * Computes one dab row's coverage in pairs, comparing each pixel centre's squared distance with
 * the squared radii. Pairs wholly inside or wholly outside skip the square root; other pairs
 * evaluate the smoothstep for both lanes and then mask it. A leftover pixel goes through the
 * scalar function.
 */
#include "brush/DabFalloffRow.h"

#include <emmintrin.h>

#include "canvex/CXEMBrush.h"

namespace cxbrush {

void DabFalloffRow(const DabShape& s, int y, int x0, int x1, int* cov) {
  const double dy = y - s.cy + 0.5;
  const __m128d dy2 = _mm_set1_pd(dy * dy);
  const __m128d cx = _mm_set1_pd(s.cx);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d inner2 = _mm_set1_pd(s.inner * s.inner);
  const __m128d outer2 = _mm_set1_pd(s.outer * s.outer);
  const __m128d inner = _mm_set1_pd(s.inner);
  const __m128d width = _mm_set1_pd(s.outer - s.inner);
  const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0), three = _mm_set1_pd(3.0);
  const __m128d alpha = _mm_set1_pd(static_cast<double>(s.alpha));
  const __m128i alpha_i = _mm_set1_epi32(s.alpha);
  const __m128d step = _mm_set1_pd(2.0);

  int x = x0;
  // Lane 0 holds the lower x, matching the store order below.
  __m128d xv = _mm_set_pd(x + 1.0, static_cast<double>(x));
  for (; x + 2 <= x1; x += 2, xv = _mm_add_pd(xv, step)) {
    const __m128d dx = _mm_add_pd(_mm_sub_pd(xv, cx), half);
    const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), dy2);
    const __m128d in_mask = _mm_cmpgt_pd(inner2, d2);
    const __m128d out_mask = _mm_cmpge_pd(d2, outer2);
    __m128i vi;
    if (_mm_movemask_pd(in_mask) == 3) {
      vi = alpha_i;  // both inside the inner radius: no square root needed
    } else if (_mm_movemask_pd(out_mask) == 3) {
      vi = _mm_setzero_si128();
    } else {
      const __m128d d = _mm_cvtps_pd(_mm_sqrt_ps(_mm_cvtpd_ps(d2)));
      // t falls from 1 at inner to 0 at outer. With inner 2, outer 6, alpha 255 and d 4, t is 0.5
      // and v is 127.5, truncated to 127.
      const __m128d t = _mm_sub_pd(one, _mm_div_pd(_mm_sub_pd(d, inner), width));
      const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(three, _mm_mul_pd(two, t)), t), t), alpha);
      vi = _mm_cvttpd_epi32(v);  // lanes 0 and 1
      // Lane masks of the two doubles moved to the two low 32-bit lanes.
      const __m128i is_inner = _mm_shuffle_epi32(_mm_castpd_si128(in_mask), _MM_SHUFFLE(3, 3, 2, 0));
      const __m128i is_out = _mm_shuffle_epi32(_mm_castpd_si128(out_mask), _MM_SHUFFLE(3, 3, 2, 0));
      // The smoothstep is not clamped, so lanes beyond the ring must be replaced: 0 outside, alpha
      // inside.
      vi = _mm_andnot_si128(is_out, vi);
      vi = _mm_or_si128(_mm_and_si128(is_inner, alpha_i), _mm_andnot_si128(is_inner, vi));
    }
    // Stores just two ints, so nothing past the pair is written.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cov + (x - x0)), vi);
  }
  for (; x < x1; ++x) cov[x - x0] = CXEMBrush::GetBrushFalloffAlpha(x, y, s.cx, s.cy, s.inner, s.outer, s.alpha);
}

}  // namespace cxbrush
