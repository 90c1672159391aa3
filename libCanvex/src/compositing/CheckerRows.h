#pragma once
// The rows of one block laid in normal mode over the checkerboard's pattern
// rows into a plain image, at one instruction-set level: every row of the
// piece in one call, so that a 128-pixel row costs no call of its own. Each
// group of pixels takes the edit-application rule of the other rows (the
// layer's pixels laid on the pattern's, the result stored; VectorRows.h),
// the tail of a row the scalar rule, so every level stores the scalar bytes.

#include <cstddef>
#include <cstdint>

#include "compositing/BlendModes.h"
#include "compositing/KernelNamespace.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {

// A piece of rows inside one block of the layer.
struct PatternPiece {
  uint8_t* dst;
  size_t dst_step;
  const uint8_t* src;
  size_t src_step;
  const uint8_t* pattern[2];  // the even and odd cell rows, at the piece's first column
  int parity;                 // the cell row parity of the first row
  int rows_to_flip;           // rows until the parity changes (1..cell)
  int cell;
  int w, h;
  int level;  // OpacityLevel
};
using PatternPieceFn = void (*)(const PatternPiece& p);

// The AVX2 level (its own translation unit); called only where the
// processor has AVX2 and FMA.
extern const PatternPieceFn kAvx2NormOverPattern;

inline namespace CX_KERNEL_NS {

template <class Isa, bool kScale>
void NormOverPatternGroups(const PatternPiece& p) {
  using V = typename Isa::V;
  constexpr int kStep = Isa::kPixels;
  const V lv = Isa::Set32(p.level);
  const int groups = p.w - p.w % kStep;
  uint8_t* d = p.dst;
  const uint8_t* s = p.src;
  int parity = p.parity, flip = p.rows_to_flip;
  for (int r = 0; r < p.h; ++r, d += p.dst_step, s += p.src_step) {
    const uint8_t* under = p.pattern[parity];
    for (int i = 0; i < groups; i += kStep) {
      V e;
      const V te = WithEffectiveAlpha<Isa, false, kScale>(Isa::Load(s + 4 * i), V{}, lv, &e);
      Isa::Store(d + 4 * i, ComposeGroup<Isa, ModeNorm>(te, Isa::Load(under + 4 * i), e));
    }
    BlendSynthScalarRow<ModeNorm, false>(p.level, d + 4 * groups, under + 4 * groups, s + 4 * groups, nullptr,
                                         p.w - groups);
    if (--flip == 0) {
      parity ^= 1;
      flip = p.cell;
    }
  }
}

template <class Isa>
void NormOverPattern(const PatternPiece& p) {
  (p.level != 65535 ? &NormOverPatternGroups<Isa, true> : &NormOverPatternGroups<Isa, false>)(p);
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
