#pragma once
// The row kernels of one mode at each instruction-set level, by blend code,
// and row storage for the tests.

#include <cstdint>
#include <random>
#include <vector>

#include "compositing/BlendRules.h"
#include "compositing/RowDispatch.h"

namespace testrows {

using cx::compositing::BlendRowFn;
using cx::compositing::BltRowFn;
using cx::compositing::SimdLevel;

// Every level this processor runs, scalar first.
inline std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> levels;
  for (int l = 0; l <= static_cast<int>(cx::compositing::SupportedSimdLevel()); ++l) {
    levels.push_back(static_cast<SimdLevel>(l));
  }
  return levels;
}

inline const cx::compositing::LayerModeRows& RowsAt(SynthFourCC code, SimdLevel level) {
  return *cx::compositing::FindLayerModeRows(code, level);
}

// Runs the compositing operations at one level while it lives.
class AtLevel {
 public:
  explicit AtLevel(SimdLevel level) : before_(cx::compositing::ActiveSimdLevel()) {
    cx::compositing::SetSimdLevel(level);
  }
  ~AtLevel() { cx::compositing::SetSimdLevel(before_); }
  AtLevel(const AtLevel&) = delete;
  AtLevel& operator=(const AtLevel&) = delete;

 private:
  SimdLevel before_;
};

inline int Level(double opacity) { return cx::compositing::OpacityLevel(opacity); }

// 32-byte aligned pixel storage.
struct Row {
  explicit Row(size_t pixels) : bytes(pixels * 4 + 32) {}
  uint8_t* data() {
    auto p = reinterpret_cast<uintptr_t>(bytes.data());
    return bytes.data() + ((32 - (p & 31)) & 31);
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

// alpha_kind: 0 mixed alphas, 1 opaque, 2 transparent.
inline void FillRandom(uint8_t* p, size_t pixels, std::mt19937& rng, int alpha_kind) {
  for (size_t i = 0; i < pixels; ++i) {
    p[4 * i] = static_cast<uint8_t>(rng());
    p[4 * i + 1] = static_cast<uint8_t>(rng());
    p[4 * i + 2] = static_cast<uint8_t>(rng());
    p[4 * i + 3] = alpha_kind == 0 ? RandomAlpha(rng) : alpha_kind == 1 ? 255 : 0;
  }
}

}  // namespace testrows
