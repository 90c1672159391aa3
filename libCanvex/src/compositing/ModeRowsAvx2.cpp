// The AVX2 vector rows of every layer mode. This translation unit is built
// with AVX2 and FMA enabled and its own kernel namespace (see
// KernelNamespace.h); it is reached only through kAvx2GroupRows, which the
// row dispatch uses only where the processor has both.
#include "compositing/GroupRows.h"
#include "compositing/IsaAvx2.h"
#include "compositing/VectorRows.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "ModeRowsAvx2.cpp must be built with AVX2 and FMA enabled"
#endif

namespace cx::compositing {
namespace {

template <class Mode>
constexpr GroupRows kRows = {&BlendSynthGroups<IsaAvx2, Mode, false, true>,
                             &BlendSynthGroups<IsaAvx2, Mode, true, true>,
                             &BltSynthGroups<IsaAvx2, Mode>,
                             &BlendSynthGroupRows<IsaAvx2, Mode, false>,
                             &BlendSynthGroupRows<IsaAvx2, Mode, true>};

}  // namespace

const GroupRows kAvx2GroupRows[kLayerModeCount] = {
    kRows<ModeNorm>,  kRows<ModeAlphaMask>, kRows<ModeMul>,       kRows<ModeBurn>,
    kRows<ModeDark>,  kRows<ModeDiff>,      kRows<ModeDodge>,     kRows<ModeHardLight>,
    kRows<ModeLite>,  kRows<ModeOverlay>,   kRows<ModeScreen>,    kRows<ModeSoftLight>,
};

static_assert(IsaAvx2::kPixels == kAvx2Pixels);

}  // namespace cx::compositing
