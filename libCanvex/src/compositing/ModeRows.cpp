// The row entry points of every layer mode at every instruction-set level,
// and the choice of the level.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "compositing/GroupRows.h"
#include "compositing/IsaSse2.h"
#include "compositing/RowDispatch.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {
namespace {

// Wraps the vector and scalar kernels into complete row functions, tabulates them by mode and
// level, and decides which level the process uses. Callers get a LayerModeRows from
// FindLayerModeRows and call its members directly, so the level is settled at lookup and not per
// row. The active level lives in one atomic, filled from the environment or the processor on first
// use and replaceable through SetSimdLevel.
constexpr int kSse2Pixels = IsaSse2::kPixels;

// Advances a row that may be absent.
template <class T>
T* Skip(T* row, int bytes) {
  // Offsetting a null pointer would yield a non-null one, and the kernel would then read a row
  // that does not exist.
  return row != nullptr ? row + bytes : nullptr;
}

template <class Mode, bool kLock>
void BlendRowSse2(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                  const uint8_t* mask, int n) {
  if (over == nullptr || n <= 0) return;
  const int k = n & ~(kSse2Pixels - 1);
  BlendSynthGroups<IsaSse2, Mode, kLock>(level, dst, under, over, mask, k);
  // The mask of a blend holds one byte per pixel, so it advances by k while the pixel rows advance
  // by 4 * k. The clip row of BltRowSse2 has four bytes per pixel and moves by 4 * k.
  BlendSynthScalarRow<Mode, kLock>(level, dst + 4 * k, Skip(under, 4 * k), over + 4 * k,
                                   Skip(mask, k), n - k);
}

template <class Mode>
void BltRowSse2(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  if (src == nullptr || n <= 0) return;
  const int k = n & ~(kSse2Pixels - 1);
  BltSynthGroups<IsaSse2, Mode>(level, dst, src, clip, k);
  BltSynthScalarRow<Mode>(level, dst + 4 * k, src + 4 * k, Skip(clip, 4 * k), n - k);
}

template <int kIndex, class Mode, bool kLock>
void BlendRowAvx2(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                  const uint8_t* mask, int n) {
  if (over == nullptr || n <= 0) return;
  // Only rows shorter than one group go to SSE2. Longer ones are passed with their full n, so
  // unlike in BltRowAvx2 no remainder is left to finish here.
  if (n < kAvx2Pixels) {
    BlendRowSse2<Mode, kLock>(level, dst, under, over, mask, n);
    return;
  }
  const GroupRows& rows = kAvx2GroupRows[kIndex];
  (kLock ? rows.blend_lock : rows.blend)(level, dst, under, over, mask, n);
}

template <int kIndex, class Mode>
void BltRowAvx2(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  if (src == nullptr || n <= 0) return;
  const int k = n & ~(kAvx2Pixels - 1);
  if (k > 0) kAvx2GroupRows[kIndex].blt(level, dst, src, clip, k);
  BltRowSse2<Mode>(level, dst + 4 * k, src + 4 * k, Skip(clip, 4 * k), n - k);
}

// A blend row entry over every row of a set, one call per row.
template <BlendRowFn kRow>
void EachBlendRow(int level, const BlendRowSet& s) {
  uint8_t* dst = s.dst;
  const uint8_t* under = s.under;
  const uint8_t* over = s.over;
  const uint8_t* mask = s.mask;
  for (int r = 0; r < s.rows; ++r) {
    kRow(level, dst, under, over, mask, s.n);
    dst += s.dst_step;
    // Absent rows stay null for the whole set, so each call sees them as absent.
    if (under != nullptr) under += s.under_step;
    if (over != nullptr) over += s.over_step;
    if (mask != nullptr) mask += s.mask_step;
  }
}

// The AVX2 rows of a set take the level and the gate once for all rows.
template <int kIndex, class Mode, bool kLock>
void BlendRowsAvx2(int level, const BlendRowSet& s) {
  if (s.over == nullptr || s.n <= 0) return;
  if (s.n < kAvx2Pixels) {
    EachBlendRow<&BlendRowSse2<Mode, kLock>>(level, s);
    return;
  }
  const GroupRows& rows = kAvx2GroupRows[kIndex];
  (kLock ? rows.blend_lock_rows : rows.blend_rows)(level, s);
}

template <class Mode>
void BltRowScalar(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n) {
  // Gives the scalar level the same answer to a null src as the vector entries: nothing is drawn.
  if (src == nullptr) return;
  BltSynthScalarRow<Mode>(level, dst, src, clip, n);
}

// The three entries are indexed by the numeric value of SimdLevel, so they must stay in the order
// scalar, SSE2, AVX2.
template <int kIndex, class Mode>
constexpr LayerModeRows kLevelRows[3] = {
    {&BlendSynthScalarRow<Mode, false>, &BlendSynthScalarRow<Mode, true>, &BltRowScalar<Mode>,
     &EachBlendRow<&BlendSynthScalarRow<Mode, false>>, &EachBlendRow<&BlendSynthScalarRow<Mode, true>>},
    {&BlendRowSse2<Mode, false>, &BlendRowSse2<Mode, true>, &BltRowSse2<Mode>,
     &EachBlendRow<&BlendRowSse2<Mode, false>>, &EachBlendRow<&BlendRowSse2<Mode, true>>},
    {&BlendRowAvx2<kIndex, Mode, false>, &BlendRowAvx2<kIndex, Mode, true>, &BltRowAvx2<kIndex, Mode>,
     &BlendRowsAvx2<kIndex, Mode, false>, &BlendRowsAvx2<kIndex, Mode, true>},
};

// kRows[mode index][level]
const LayerModeRows* const kRows[kLayerModeCount] = {
    kLevelRows<0, ModeNorm>,      kLevelRows<1, ModeAlphaMask>, kLevelRows<2, ModeMul>,
    kLevelRows<3, ModeBurn>,      kLevelRows<4, ModeDark>,      kLevelRows<5, ModeDiff>,
    kLevelRows<6, ModeDodge>,     kLevelRows<7, ModeHardLight>, kLevelRows<8, ModeLite>,
    kLevelRows<9, ModeOverlay>,   kLevelRows<10, ModeScreen>,   kLevelRows<11, ModeSoftLight>,
};

SimdLevel DetectSupported() {
  // Needed before __builtin_cpu_supports in case this runs during static initialisation, before
  // the runtime has filled in its processor data.
  __builtin_cpu_init();
  // The AVX2 rows also use fused multiply-adds (every AVX2 processor we know
  // has them; one without runs the SSE2 rows).
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::kAvx2;
  return SimdLevel::kSse2;  // the baseline of every build
}

SimdLevel Clamp(SimdLevel level) {
  return static_cast<int>(level) > static_cast<int>(SupportedSimdLevel()) ? SupportedSimdLevel()
                                                                          : level;
}

SimdLevel LevelFromEnvironment() {
  const char* forced = std::getenv("CX_SIMD");
  if (forced != nullptr) {
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
      // The match is exact and case-sensitive, and any other text falls through to the best
      // supported level. Asking for "avx2" on a processor that lacks it gives "sse2" through
      // Clamp.
      if (std::strcmp(forced, SimdLevelName(level)) == 0) return Clamp(level);
    }
  }
  return SupportedSimdLevel();
}

// Lies outside the values of SimdLevel, so it cannot be mistaken for a chosen level.
constexpr int kUnset = -1;
std::atomic<int> g_active{kUnset};

}  // namespace

SimdLevel SupportedSimdLevel() {
  // A function-local static runs the detection once, even when several threads arrive together.
  static const SimdLevel supported = DetectSupported();
  return supported;
}

SimdLevel ActiveSimdLevel() {
  // Threads that find the level unset may each read the environment and store what they get.
  // Relaxed order is enough because no other data is published through this variable.
  int level = g_active.load(std::memory_order_relaxed);
  if (level == kUnset) {
    level = static_cast<int>(LevelFromEnvironment());
    g_active.store(level, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(level);
}

// Returns the level really set, which may be lower than the one asked for. Rows looked up earlier
// keep the level they were found at.
SimdLevel SetSimdLevel(SimdLevel level) {
  const SimdLevel set = Clamp(level);
  g_active.store(static_cast<int>(set), std::memory_order_relaxed);
  return set;
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kScalar: return "scalar";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
  }
  return "?";
}

const LayerModeRows* FindLayerModeRows(SynthFourCC code, SimdLevel level) {
  for (int i = 0; i < kLayerModeCount; ++i) {
    // The pointer refers to a static table, so callers may keep it and must not free it.
    if (kLayerModeCodes[i] == code) return &kRows[i][static_cast<int>(Clamp(level))];
  }
  return nullptr;
}

const LayerModeRows* FindLayerModeRows(SynthFourCC code) {
  return FindLayerModeRows(code, ActiveSimdLevel());
}

}  // namespace cx::compositing
