#pragma once
// The vector rows of one instruction set, per layer mode in registry order:
// the blend rows take any n of at least one group (the set's pixels per
// register), one row or a set of rows; the blt row whole groups only (n a
// multiple of it). The AVX2 set lives in its own translation unit, built
// with AVX2 enabled and called only where the processor has it.

#include <cstdint>

#include "canvex/SynthFourCC.h"
#include "compositing/RowDispatch.h"

namespace cx::compositing {

struct GroupRows {
  void (*blend)(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                const uint8_t* mask, int n);
  void (*blend_lock)(int level, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                     const uint8_t* mask, int n);
  void (*blt)(int level, uint8_t* dst, const uint8_t* src, const uint8_t* clip, int n);
  // blend and blend_lock over every row of a set whose rows hold at least one group.
  BlendRowsFn blend_rows;
  BlendRowsFn blend_lock_rows;
};

inline constexpr int kLayerModeCount = 12;
// The layer modes in registry (display) order.
inline constexpr SynthFourCC kLayerModeCodes[kLayerModeCount] = {
    SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
    SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
    SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
};

inline constexpr int kAvx2Pixels = 8;
extern const GroupRows kAvx2GroupRows[kLayerModeCount];

}  // namespace cx::compositing
