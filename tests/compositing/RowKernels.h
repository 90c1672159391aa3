#pragma once
// Every row kernel of one mode, reached by blend code, for the tests.

#include <cstdint>
#include <random>
#include <vector>

#include "compositing/BlendModes.h"
#include "compositing/RowDispatch.h"

namespace testrows {

using cx::compositing::BlendRowFn;
using cx::compositing::BltRowFn;

struct Kernels {
  BltRowFn blt_scalar, blt_aligned, blt_unaligned, blt_dispatch;
  BlendRowFn blend_scalar, blend_aligned, blend_unaligned, blend_dispatch;
  BlendRowFn lock_scalar, lock_aligned, lock_unaligned, lock_dispatch;
};

inline Kernels KernelsFor(SynthFourCC code) {
  using namespace cx::compositing;
  Kernels k{};
  VisitLayerMode(code, [&]<class M>() {
    k.blt_scalar = &BltSynthScalarRow<M>;
    k.blt_aligned = &BltSynthVectorRow<M, true>;
    k.blt_unaligned = &BltSynthVectorRow<M, false>;
    k.blt_dispatch = &BltSynthRow<M>;
    k.blend_scalar = &BlendSynthScalarRow<M, false>;
    k.blend_aligned = &BlendSynthVectorRow<M, false, true>;
    k.blend_unaligned = &BlendSynthVectorRow<M, false, false>;
    k.blend_dispatch = &BlendSynthRow<M, false>;
    k.lock_scalar = &BlendSynthScalarRow<M, true>;
    k.lock_aligned = &BlendSynthVectorRow<M, true, true>;
    k.lock_unaligned = &BlendSynthVectorRow<M, true, false>;
    k.lock_dispatch = &BlendSynthRow<M, true>;
  });
  return k;
}

// 16-byte aligned pixel storage.
struct Row {
  explicit Row(size_t pixels) : bytes(pixels * 4 + 16) {}
  uint8_t* data() {
    auto p = reinterpret_cast<uintptr_t>(bytes.data());
    return bytes.data() + ((16 - (p & 15)) & 15);
  }
  uint8_t* px(size_t i) { return data() + 4 * i; }
  std::vector<uint8_t> bytes;
};

// Alphas drawn so that 0, 255 and values in between all occur often.
inline uint8_t RandomAlpha(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<uint8_t>(rng());
  }
}

inline void FillRandom(uint8_t* p, size_t pixels, std::mt19937& rng, int alpha_kind) {
  for (size_t i = 0; i < pixels; ++i) {
    p[4 * i] = static_cast<uint8_t>(rng());
    p[4 * i + 1] = static_cast<uint8_t>(rng());
    p[4 * i + 2] = static_cast<uint8_t>(rng());
    p[4 * i + 3] = alpha_kind == 0 ? RandomAlpha(rng) : alpha_kind == 1 ? 255 : 0;
  }
}

}  // namespace testrows
