#pragma once
// The row kernels of a layer composed through an alpha-mask layer: each
// source pixel's alpha is scaled by the mask value of the mask pixel over it
// (MaskValue in BlendRules.h, at the mask layer's opacity level) and by the
// layer's opacity level, and the pixel is laid onto the destination in the
// layer's mode, in one call per row (no gate image between the mask and the
// composition). The bytes are those of the layer's
// composition row (RowDispatch.h) given a gate row that holds the mask values
// in its alpha bytes, at every instruction-set level (the level in use is the
// one RowDispatch.h chose). Rows may lie at any 4-byte position; n <= 0 does
// nothing. No state: any thread may call them on rows of its own.

#include <cstdint>

#include "canvex/SynthFourCC.h"
#include "compositing/GroupRows.h"
#include "compositing/RowDispatch.h"

namespace cx::compositing {

// `level` and `mask_level` are opacity levels (OpacityLevel): the layer's and
// the mask layer's. `mask` points at the mask layer's pixels (4 bytes each).
using MaskedBltRowFn = void (*)(int level, int mask_level, uint8_t* dst, const uint8_t* src,
                                const uint8_t* mask, int n);

// The row of `code` at the active level, or null when it is none of the
// twelve layer modes (an alpha-mask layer's own row lays nothing).
MaskedBltRowFn FindMaskedBltRow(SynthFourCC code);
// The same at a given level (clamped to SupportedSimdLevel), for tests.
MaskedBltRowFn FindMaskedBltRow(SynthFourCC code, SimdLevel level);

// The AVX2 vector rows (whole groups of kAvx2Pixels only), per layer mode in
// registry order; the dispatch calls them only where the processor has AVX2.
extern const MaskedBltRowFn kAvx2MaskedGroupRows[kLayerModeCount];

}  // namespace cx::compositing
