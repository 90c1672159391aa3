// Built with -mavx2. Only intrinsics and this file's own functions run here:
// no inline function of a shared header is instantiated, so no AVX2 copy of
// one can stand in for the baseline copy elsewhere.
#include <immintrin.h>

#include "document/BackupRows.h"

namespace document_detail {
namespace {

// Eight pixels: the backup with the marker bytes as they are, then the marking.
inline void SyncMarkEight(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, bool restore) {
  __m256i* bp = reinterpret_cast<__m256i*>(b);
  __m256i* tp = reinterpret_cast<__m256i*>(t);
  const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m));
  const __m256i target = _mm256_loadu_si256(tp);
  if (_mm_cvtsi128_si64(old) == 0) {
    _mm256_storeu_si256(bp, target);
  } else {
    const __m256i take_target = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(old), _mm256_setzero_si256());
    const __m256i v = _mm256_blendv_epi8(_mm256_loadu_si256(bp), target, take_target);
    _mm256_storeu_si256(bp, v);
    if (restore) _mm256_storeu_si256(tp, v);
  }
  const __m256i over = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o));
  if (_mm256_testz_si256(over, _mm256_set1_epi32(static_cast<int>(0xFF000000u)))) return;
  // The alpha bytes of each half's four pixels, then the two halves side by side.
  const __m256i pick = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                        3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i picked = _mm256_shuffle_epi8(over, pick);
  const __m128i alpha = _mm_unpacklo_epi32(_mm256_castsi256_si128(picked), _mm256_extracti128_si256(picked, 1));
  const __m128i untouched = _mm_cmpeq_epi8(alpha, _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(m), _mm_blendv_epi8(alpha, old, untouched));
}

inline void SyncMarkRow(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, int n, bool restore) {
  int c = 0;
  for (; c + 8 <= n; c += 8) SyncMarkEight(b + 4 * c, t + 4 * c, m + c, o + 4 * c, restore);
  if (c < n) {
    // The pixels before the last eight are done already; doing them again
    // changes nothing: a pixel marked since then holds its backup in both
    // images, and the marking sets what it set before.
    c = n - 8;
    SyncMarkEight(b + 4 * c, t + 4 * c, m + c, o + 4 * c, restore);
  }
}

template <bool kRestore>
void SyncMarkRows(const SyncMarkRowSet& s) {
  uint8_t* b = s.b;
  uint8_t* t = s.t;
  uint8_t* m = s.m;
  const uint8_t* o = s.o;
  for (int r = 0; r < s.rows; ++r) {
    SyncMarkRow(b, t, m, o, s.n, kRestore);
    b += s.b_step;
    t += s.t_step;
    m += s.m_step;
    o += s.o_step;
  }
}

}  // namespace

void SyncMarkRowsBGRAAvx2(const SyncMarkRowSet& rows, bool restore) {
  (restore ? &SyncMarkRows<true> : &SyncMarkRows<false>)(rows);
}

}  // namespace document_detail
