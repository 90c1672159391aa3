#pragma once
// The row kernels of a layer mode as the walks reach them: one function per
// operation that takes a row piece of any length and gives it to the widest
// vector row the chosen instruction-set level has, then the rest to narrower
// rows and the scalar row. Every level stores the same bytes (the scalar
// rows are the reference), so the level changes speed only.
//
// The level is chosen once, at the first lookup: the widest the processor
// supports, or the one the environment variable CX_SIMD names ("scalar",
// "sse2", "avx2"; a level the processor lacks falls back to the widest it
// has). Tests and benchmarks may switch it with SetSimdLevel while no
// compositing call runs.

#include <cstddef>
#include <cstdint>

#include "canvex/SynthFourCC.h"

namespace cx::compositing {

// `level` is the opacity level (OpacityLevel, 0..65535).
using BlendRowFn = void (*)(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                            const uint8_t* mask, int n);
using BltRowFn = void (*)(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n);

// `rows` rows of n pixels for a blend row entry that takes them all in one
// call (a block piece): row r of each image starts r * step bytes after its
// first. A null under, over or mask row stays null in every row.
struct BlendRowSet {
  uint8_t* dst;
  size_t dst_step;
  const uint8_t* under;
  size_t under_step;
  const uint8_t* over;
  size_t over_step;
  const uint8_t* mask;
  size_t mask_step;
  int n;
  int rows;
};
// The blend row on every row of the set, top row first: the same bytes as
// the row entry called once per row. The mode, level and gate are chosen once.
using BlendRowsFn = void (*)(int level, const BlendRowSet& set);

enum class SimdLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The widest level this processor runs.
SimdLevel SupportedSimdLevel();
// The level in use.
SimdLevel ActiveSimdLevel();
// Switches the level (clamped to SupportedSimdLevel) and returns the one set.
SimdLevel SetSimdLevel(SimdLevel level);
const char* SimdLevelName(SimdLevel level);

// The row entry points of one layer mode at one level.
struct LayerModeRows {
  BlendRowFn blend;       // edit application
  BlendRowFn blend_lock;  // edit application keeping the destination's alpha
  BltRowFn blt;           // layer composition
  BlendRowsFn blend_rows;       // blend over the rows of a block piece
  BlendRowsFn blend_lock_rows;  // blend_lock over the rows of a block piece
};

// The rows of `code` at the active level, or null when it is none of the
// twelve layer modes. The one place where composition looks a code up.
const LayerModeRows* FindLayerModeRows(SynthFourCC code);
// The same at a given level (clamped to SupportedSimdLevel), for tests.
const LayerModeRows* FindLayerModeRows(SynthFourCC code, SimdLevel level);

}  // namespace cx::compositing
