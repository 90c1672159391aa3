// MaskSynthesizerMG::BlendSynth: combining 8-bit selection masks block by
// block ("add ", "sub ", "copy").
#include <emmintrin.h>

#include "canvex/MaskSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

// Combines two single-channel images into a third with a saturating add, a saturating subtract or
// a copy. BlendSynth picks the combination and checks the formats, the gate walk narrows the
// rectangle to the gate's blocks, and MaskSynthWalk clips it and splits it by the blocks of under
// and over. MaskSynthBlock then cuts each run by the destination's blocks and calls one row
// function per line. No state is kept between calls.
constexpr const char* kUnknownCode = "MaskSynthesizerMG::BlendSynth() unknown layer synth fourcc";
constexpr const char* kBadImage = "MaskSynthesizerMG::BlendSynth() image of a wrong format";

// One row of a combination: `over` is present, `under` may be null (reads 0).
using MaskRowFn = void (*)(uint8_t* dst, const uint8_t* under, const uint8_t* over, int n);

// kOp handles 16 bytes at a time and kScalar the rest, so the two must agree for every pair of
// bytes: a pixel's position alone decides which one it meets. With under present and n = 37, the
// vector loop covers 0 to 31 and the scalar loop 32 to 36. With under null the whole row goes
// through kScalar with u = 0.
template <__m128i (*kOp)(__m128i, __m128i), int (*kScalar)(int, int)>
void MaskRow(uint8_t* dst, const uint8_t* under, const uint8_t* over, int n) {
  int i = 0;
  if (under != nullptr) {
    for (; i + 16 <= n; i += 16) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), kOp(u, o));
    }
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(kScalar(under != nullptr ? under[i] : 0, over[i]));
}

// Saturates as _mm_adds_epu8 does: 200 + 100 gives 255, not the wrapped 44.
int AddScalar(int u, int o) { return u + o > 255 ? 255 : u + o; }
// Stops at zero as _mm_subs_epu8 does: 50 - 80 gives 0.
int SubScalar(int u, int o) { return u > o ? u - o : 0; }
int CopyScalar(int, int o) { return o; }
__m128i CopyVector(__m128i, __m128i o) { return o; }

// Each combination: its row and whether it reads the under image at all.
struct MaskCombination {
  MaskRowFn row;
  bool reads_under;
};

const MaskCombination kAdd{&MaskRow<_mm_adds_epu8, AddScalar>, true};
const MaskCombination kSub{&MaskRow<_mm_subs_epu8, SubScalar>, true};
const MaskCombination kCopy{&MaskRow<CopyVector, CopyScalar>, false};

// One band inside one over block, cut by the destination's blocks.
void MaskSynthBlock(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                    const PlainRows& under, const PlainRows& over, int in_x, int in_y) {
  // The destination gains its blocks even where the over block is absent.
  ForEachDestinationPiece<1>(dst, x, y, w, h,
                             [&](uint8_t* d, size_t d_step, int s, int t, int piece, int band) {
    // An absent over block writes no pixels here, even for a copy. It is not read as zeros, as an
    // absent under block is.
    if (!over) return;
    const uint8_t* u = under ? under.At(in_x + s, in_y + t) : nullptr;
    const uint8_t* o = over.At(in_x + s, in_y + t);
    for (int r = 0; r < band; ++r) {
      comb.row(d, u, o, piece);
      d += d_step;
      // A null under must stay null, since adding the step would make it look present to the row
      // function.
      if (u != nullptr) u += under.step;
      o += over.step;
    }
  });
}

void MaskSynthWalk(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                   const IplImageExt* under, int ux, int uy, const IplImageExt* over, int ox,
                   int oy) {
  // Each axis is clipped against all three images together. The starts and the length go in by
  // pointer, so the walk below uses the adjusted values.
  if (!AxisClip::Clip({&x, &ux, &ox}, {dst->GetWidth(), under->GetWidth(), over->GetWidth()}, &w) ||
      !AxisClip::Clip({&y, &uy, &oy}, {dst->GetHeight(), under->GetHeight(), over->GetHeight()},
                      &h)) {
    return;
  }
  ForEachUnderOverBlock(under, ux, uy, over, ox, oy, w, h,
                        [&](const PlainRows& u, const PlainRows& o, int s, int t, int in_x,
                            int in_y, int run_w, int run_h) {
    // A combination that does not read under gets an empty PlainRows instead, so under's pixels
    // never reach the row function.
    MaskSynthBlock(comb, dst, x + s, y + t, run_w, run_h, comb.reads_under ? u : PlainRows{}, o,
                   in_x, in_y);
  });
}

// Only the existence of the gate's blocks matters; its values are not read.
void MaskSynthMaskWalk(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                       const IplImageExt* under, int ux, int uy, const IplImageExt* over, int ox,
                       int oy, const IplImageExt* gate, int gx, int gy) {
  if (gate == nullptr) {
    MaskSynthWalk(comb, dst, x, y, w, h, under, ux, uy, over, ox, oy);
    return;
  }
  ForEachGateBlock<3>(gate, gx, gy, w, h, {x, ux, ox}, {y, uy, oy},
                      [&](const cv::Mat*, int, int, int run_w, int run_h,
                          const std::array<int, 3>& px, const std::array<int, 3>& py) {
    // px and py keep the order of the lists passed in: 0 is the destination, 1 is under and 2 is
    // over. Each run is clipped again by MaskSynthWalk.
    MaskSynthWalk(comb, dst, px[0], py[0], run_w, run_h, under, px[1], py[1], over, px[2], py[2]);
  });
}

bool IsMaskImage(const IplImageExt* img) { return img != nullptr && img->GetChannels() == 1; }

}  // namespace
}  // namespace cx::compositing

using namespace cx::compositing;

// The unnamed double is ignored: every combination applies at full strength.
void MaskSynthesizerMG::BlendSynth(unsigned int fourcc, double, IplImageExt* dst, int x, int y,
                                   int w, int h, const IplImageExt* under, int ux, int uy,
                                   const IplImageExt* over, int ox, int oy,
                                   const IplImageExt* gate, int gx, int gy) {
  const MaskCombination* comb = nullptr;
  if (fourcc == SYNTH_FOURCC_SUB) {
    comb = &kSub;
  } else if (fourcc == SYNTH_FOURCC_ADD) {
    comb = &kAdd;
  } else if (fourcc == SYNTH_FOURCC_COPY) {
    comb = &kCopy;
  } else {
    OutputError::PushLog(LOG_LEVEL_2, kUnknownCode);
    return;
  }
  // Under is required even for a copy, because its size takes part in the clipping. The gate is
  // not checked here and may be null, which means the whole rectangle.
  if (!IsMaskImage(dst) || !IsMaskImage(under) || !IsMaskImage(over)) {
    OutputError::PushLog(LOG_LEVEL_2, kBadImage);
    return;
  }
  MaskSynthMaskWalk(*comb, dst, x, y, w, h, under, ux, uy, over, ox, oy, gate, gx, gy);
}
