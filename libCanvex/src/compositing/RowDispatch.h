#pragma once
// Row dispatch: hands one row piece to the scalar and SSE2 kernels of a mode.
// The first pixels, up to the destination's next 16-byte boundary, go to the
// scalar row; the rest to the aligned SSE2 row when the source row then lies
// on a boundary too, else to the unaligned one. The under row always shares
// the over row's alignment (same in-block offsets), so only the destination
// and the over (or layer source) rows are tested.
//
// The walks reach the kernels of a mode through LayerModeRows, chosen once
// per call by FindLayerModeRows.

#include <cstdint>

#include "canvex/SynthFourCC.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

namespace cx::compositing {

using BlendRowFn = void (*)(const double* opacity, uint8_t* dst, const uint8_t* under,
                            const uint8_t* over, const uint8_t* mask, int n);
using BltRowFn = void (*)(const double* opacity, uint8_t* dst, const uint8_t* src,
                          const uint8_t* clip, int n);

// Test hook: when set, every row goes to the scalar kernel alone. Not for
// production use; set it only while no compositing call runs.
void SetForceScalarRows(bool force);
bool ForceScalarRows();

inline int HeadPixels(uintptr_t dst_mis, uintptr_t src_mis) {
  const uintptr_t to_boundary = (16 - (dst_mis == src_mis ? src_mis : dst_mis)) & 15;
  return static_cast<int>(to_boundary / 4);
}

template <class Mode, bool kLock>
void BlendSynthRow(const double* opacity, uint8_t* dst, const uint8_t* under, const uint8_t* over,
                   const uint8_t* mask, int n) {
  if (over == nullptr || n <= 0) return;
  const uintptr_t dm = reinterpret_cast<uintptr_t>(dst) & 15;
  const uintptr_t om = reinterpret_cast<uintptr_t>(over) & 15;
  int head = ForceScalarRows() ? n : HeadPixels(dm, om);
  if (head > n) head = n;
  if (head > 0) {
    BlendSynthScalarRow<Mode, kLock>(opacity, dst, under, over, mask, head);
    dst += 4 * head;
    over += 4 * head;
    if (under != nullptr) under += 4 * head;
    if (mask != nullptr) mask += head;
    n -= head;
  }
  if (n <= 0) return;
  if (dm == om) {
    BlendSynthVectorRow<Mode, kLock, true>(opacity, dst, under, over, mask, n);
  } else {
    BlendSynthVectorRow<Mode, kLock, false>(opacity, dst, under, over, mask, n);
  }
}

template <class Mode>
void BltSynthRow(const double* opacity, uint8_t* dst, const uint8_t* src, const uint8_t* clip,
                 int n) {
  if (src == nullptr || n <= 0) return;
  const uintptr_t dm = reinterpret_cast<uintptr_t>(dst) & 15;
  const uintptr_t sm = reinterpret_cast<uintptr_t>(src) & 15;
  int head = ForceScalarRows() ? n : HeadPixels(dm, sm);
  if (head > n) head = n;
  if (head > 0) {
    BltSynthScalarRow<Mode>(opacity, dst, src, clip, head);
    dst += 4 * head;
    src += 4 * head;
    if (clip != nullptr) clip += 4 * head;
    n -= head;
  }
  if (n <= 0) return;
  if (dm == sm) {
    BltSynthVectorRow<Mode, true>(opacity, dst, src, clip, n);
  } else {
    BltSynthVectorRow<Mode, false>(opacity, dst, src, clip, n);
  }
}

// The row entry points of one layer mode.
struct LayerModeRows {
  BlendRowFn blend;       // BlendSynthRow
  BlendRowFn blend_lock;  // BlendSynthRow, lock-pixel-alpha form
  BltRowFn blt;           // BltSynthRow
};

// The rows of `code`, or null when it is none of the twelve layer modes.
const LayerModeRows* FindLayerModeRows(SynthFourCC code);

}  // namespace cx::compositing
