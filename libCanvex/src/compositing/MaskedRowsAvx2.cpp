// The AVX2 vector rows of MaskedRows.h, built as ModeRowsAvx2.cpp is (AVX2
// with FMA, its own kernel namespace) and reached only through
// kAvx2MaskedGroupRows where the processor has both.
#include "compositing/GroupRows.h"
#include "compositing/IsaAvx2.h"
#include "compositing/MaskedRowKernels.h"
#include "compositing/MaskedRows.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "MaskedRowsAvx2.cpp must be built with AVX2 and FMA enabled"
#endif

namespace cx::compositing {

const MaskedBltRowFn kAvx2MaskedGroupRows[kLayerModeCount] = {
    &MaskedBltGroups<IsaAvx2, ModeNorm>,      &MaskedBltGroups<IsaAvx2, ModeAlphaMask>,
    &MaskedBltGroups<IsaAvx2, ModeMul>,       &MaskedBltGroups<IsaAvx2, ModeBurn>,
    &MaskedBltGroups<IsaAvx2, ModeDark>,      &MaskedBltGroups<IsaAvx2, ModeDiff>,
    &MaskedBltGroups<IsaAvx2, ModeDodge>,     &MaskedBltGroups<IsaAvx2, ModeHardLight>,
    &MaskedBltGroups<IsaAvx2, ModeLite>,      &MaskedBltGroups<IsaAvx2, ModeOverlay>,
    &MaskedBltGroups<IsaAvx2, ModeScreen>,    &MaskedBltGroups<IsaAvx2, ModeSoftLight>,
};

static_assert(IsaAvx2::kPixels == kAvx2Pixels);

}  // namespace cx::compositing
