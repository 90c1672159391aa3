// The row entry points of MaskedRows.h at every instruction-set level: the
// widest vector row takes the whole groups, the narrower ones and the scalar
// row the rest.
#include "compositing/MaskedRows.h"

#include "compositing/IsaSse2.h"
#include "compositing/MaskedRowKernels.h"

namespace cx::compositing {
namespace {

// Builds, for each layer mode, one row function per instruction-set level and finds the right one
// by mode code. The levels cascade: the AVX2 entry hands its remainder to the SSE2 entry, which
// hands its own to the scalar row. All of them work on separate stretches of the same row and keep
// no state.
template <class Mode>
void MaskedRowScalar(int level, int mask_level, uint8_t* dst, const uint8_t* src,
                     const uint8_t* mask, int n) {
  MaskedBltScalarRow<Mode>(level, mask_level, dst, src, mask, n);
}

template <class Mode>
void MaskedRowSse2(int level, int mask_level, uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                   int n) {
  if (n <= 0) return;
  // The mask rounds n down to whole groups, which needs kPixels to be a power of two: with groups
  // of 4, n = 7 gives k = 4 and leaves 3 pixels to the scalar row.
  const int k = n & ~(IsaSse2::kPixels - 1);
  MaskedBltGroups<IsaSse2, Mode>(level, mask_level, dst, src, mask, k);
  MaskedBltScalarRow<Mode>(level, mask_level, dst + 4 * k, src + 4 * k, mask + 4 * k, n - k);
}

// kIndex picks the AVX2 group row and Mode the code for the remainder, so both must name the same
// mode or the end of a row would be blended differently.
template <int kIndex, class Mode>
void MaskedRowAvx2(int level, int mask_level, uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                   int n) {
  if (n <= 0) return;
  const int k = n & ~(kAvx2Pixels - 1);
  if (k > 0) kAvx2MaskedGroupRows[kIndex](level, mask_level, dst, src, mask, k);
  MaskedRowSse2<Mode>(level, mask_level, dst + 4 * k, src + 4 * k, mask + 4 * k, n - k);
}

template <int kIndex, class Mode>
constexpr MaskedBltRowFn kLevelRows[3] = {&MaskedRowScalar<Mode>, &MaskedRowSse2<Mode>,
                                          &MaskedRowAvx2<kIndex, Mode>};

// kRows[mode index][level], in the order of kLayerModeCodes.
const MaskedBltRowFn* const kRows[kLayerModeCount] = {
    kLevelRows<0, ModeNorm>,      kLevelRows<1, ModeAlphaMask>, kLevelRows<2, ModeMul>,
    kLevelRows<3, ModeBurn>,      kLevelRows<4, ModeDark>,      kLevelRows<5, ModeDiff>,
    kLevelRows<6, ModeDodge>,     kLevelRows<7, ModeHardLight>, kLevelRows<8, ModeLite>,
    kLevelRows<9, ModeOverlay>,   kLevelRows<10, ModeScreen>,   kLevelRows<11, ModeSoftLight>,
};

}  // namespace

MaskedBltRowFn FindMaskedBltRow(SynthFourCC code, SimdLevel level) {
  // The table holds AVX2 entries on every processor, so this clamp is what keeps them from being
  // handed out where their instructions would fault.
  if (static_cast<int>(level) > static_cast<int>(SupportedSimdLevel())) level = SupportedSimdLevel();
  for (int i = 0; i < kLayerModeCount; ++i) {
    if (kLayerModeCodes[i] == code) return kRows[i][static_cast<int>(level)];
  }
  return nullptr;
}

MaskedBltRowFn FindMaskedBltRow(SynthFourCC code) { return FindMaskedBltRow(code, ActiveSimdLevel()); }

}  // namespace cx::compositing
