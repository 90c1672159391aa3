// The steps of the AVX2 rows that run in single precision with fused
// multiply-adds (burn and dodge over a partly transparent base), each checked
// over its whole domain against the integer rules. Built with AVX2 and FMA
// in the AVX2 kernel namespace, like the rows themselves; skipped on a
// processor without them.
#include <gtest/gtest.h>

#include <cstdint>

#include "compositing/BlendModes.h"
#include "compositing/BlendRules.h"
#include "compositing/IsaAvx2.h"
#include "compositing/VectorRows.h"

namespace {

namespace cc = cx::compositing;
using Isa = cc::IsaAvx2;

bool HasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

__m256 Floats(int first) {
  return _mm256_setr_ps(float(first), float(first + 1), float(first + 2), float(first + 3), float(first + 4),
                        float(first + 5), float(first + 6), float(first + 7));
}

// Round(y / 255) for every 16-bit y, and floor(x / a) for every alpha a and
// every x the rule can give (below 256 a).
TEST(FusedRuleArithmetic, RoundingsMatchTheIntegerDivisions) {
  if (!HasAvx2Fma()) GTEST_SKIP() << "no AVX2 with FMA";
  alignas(32) int32_t got[8];
  for (int y = 0; y < 65536; y += 8) {
    Isa::Store(reinterpret_cast<uint8_t*>(got), Isa::TruncF(cc::Div255F<Isa>(Floats(y))));
    for (int k = 0; k < 8; ++k) ASSERT_EQ(got[k], cc::Div255(y + k)) << y + k;
  }
  for (int a = 1; a < 256; ++a) {
    const __m256 inverse = Isa::Inverse(Isa::Set32(a));
    for (int x = 0; x < 256 * a; x += 8) {
      Isa::Store(reinterpret_cast<uint8_t*>(got), cc::DivideFloorF<Isa>(Floats(x), inverse));
      for (int k = 0; k < 8 && x + k < 256 * a; ++k) ASSERT_EQ(got[k], (x + k) / a) << x + k << " / " << a;
    }
  }
}

// The blend colours of burn and dodge in single precision, every top and
// base byte.
TEST(FusedRuleArithmetic, BurnAndDodgeBlendsMatchTheRulesForEveryBytePair) {
  if (!HasAvx2Fma()) GTEST_SKIP() << "no AVX2 with FMA";
  alignas(32) int32_t burn[8], dodge[8];
  for (int t = 0; t < 256; ++t) {
    const __m256 tv = _mm256_set1_ps(float(t));
    for (int b = 0; b < 256; b += 8) {
      Isa::Store(reinterpret_cast<uint8_t*>(burn), Isa::TruncF(cc::ModeBurn::BlendChannelF<Isa>(tv, Floats(b))));
      Isa::Store(reinterpret_cast<uint8_t*>(dodge), Isa::TruncF(cc::ModeDodge::BlendChannelF<Isa>(tv, Floats(b))));
      for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(burn[k], cc::BlendBurn(b + k, t)) << "burn t " << t << " b " << b + k;
        ASSERT_EQ(dodge[k], cc::BlendDodge(b + k, t)) << "dodge t " << t << " b " << b + k;
      }
    }
  }
}

}  // namespace
