#pragma once
// The rows of one block of a layer laid in normal mode over opaque base rows
// into a plain image, at one instruction-set level: every row of the piece in
// one call, so that a 128-pixel row costs no call of its own. The base is
// either the checkerboard, two pattern rows taken in turn by cell rows, or
// the rows of an opaque layer. Each group of pixels takes the
// edit-application rule of the other rows (the layer's pixels laid on the
// base's, the result stored; VectorRows.h), the tail of a row the scalar
// rule, so every level stores the scalar bytes.

#include <cstddef>
#include <cstdint>

#include "compositing/BlendModes.h"
#include "compositing/KernelNamespace.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {

// A piece of rows inside one block of the layer.
struct OverBasePiece {
  uint8_t* dst;
  size_t dst_step;
  const uint8_t* src;
  size_t src_step;
  // The base rows: under[parity] for the first row, both moving by
  // under_step a row; the parity changes after rows_to_flip rows, then every
  // `cell` rows. A base image gives the same row twice and a cell longer than
  // the piece.
  const uint8_t* under[2];
  size_t under_step;
  int parity;
  int rows_to_flip;  // 1..cell
  int cell;
  int w, h;
  int level;  // OpacityLevel
};
using OverBasePieceFn = void (*)(const OverBasePiece& p);

// The AVX2 level (its own translation unit); called only where the
// processor has AVX2 and FMA.
extern const OverBasePieceFn kAvx2NormOverBase;

inline namespace CX_KERNEL_NS {

// Calls row(d, under, s) for each row of the piece.
template <class Row>
CX_KERNEL_INLINE void ForEachPieceRow(const OverBasePiece& p, Row&& row) {
  uint8_t* d = p.dst;
  const uint8_t* s = p.src;
  const uint8_t* under[2] = {p.under[0], p.under[1]};
  int parity = p.parity, flip = p.rows_to_flip;
  for (int r = 0; r < p.h; ++r, d += p.dst_step, s += p.src_step) {
    row(d, under[parity], s);
    under[0] += p.under_step;
    under[1] += p.under_step;
    if (--flip == 0) {
      parity ^= 1;
      flip = p.cell;
    }
  }
}

inline void NormOverBaseScalar(const OverBasePiece& p) {
  ForEachPieceRow(p, [&](uint8_t* d, const uint8_t* under, const uint8_t* s) {
    BlendSynthScalarRow<ModeNorm, false>(p.level, d, under, s, nullptr, p.w);
  });
}

template <class Isa, bool kScale>
void NormOverBaseGroups(const OverBasePiece& p) {
  using V = typename Isa::V;
  constexpr int kStep = Isa::kPixels;
  const V lv = Isa::Set32(p.level);
  const int groups = p.w - p.w % kStep;
  ForEachPieceRow(p, [&](uint8_t* d, const uint8_t* under, const uint8_t* s) {
    for (int i = 0; i < groups; i += kStep) {
      V e;
      const V te = WithEffectiveAlpha<Isa, false, kScale>(Isa::Load(s + 4 * i), V{}, lv, &e);
      Isa::Store(d + 4 * i, ComposeGroup<Isa, ModeNorm>(te, Isa::Load(under + 4 * i), e));
    }
    if (groups < p.w) {
      BlendSynthScalarRow<ModeNorm, false>(p.level, d + 4 * groups, under + 4 * groups, s + 4 * groups, nullptr,
                                           p.w - groups);
    }
  });
}

template <class Isa>
void NormOverBase(const OverBasePiece& p) {
  (p.level != 65535 ? &NormOverBaseGroups<Isa, true> : &NormOverBaseGroups<Isa, false>)(p);
}

}  // namespace CX_KERNEL_NS
}  // namespace cx::compositing
