// The per-pixel rules' arithmetic helpers over their whole domains, and the
// worked examples painters check by eye: white on white, repeated veils,
// full masks, transparent bases, the blend corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "compositing/BlendRules.h"
#include "compositing/BlendTables.h"
#include "compositing/IsaSse2.h"
#include "compositing/ScalarRows.h"
#include "compositing/VectorRows.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

// One pixel laid by the scalar layer-composition row.
ref::Px BltOne(SynthFourCC code, ref::Px src, ref::Px dst, double opacity = 1.0) {
  uint8_t s[4], d[4];
  ref::Store(src, s);
  ref::Store(dst, d);
  RowsAt(code, SimdLevel::kScalar).blt(Level(opacity), d, s, nullptr, 1);
  return ref::Load(d);
}

bool Same(ref::Px a, ref::Px b) { return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a; }

}  // namespace

TEST(RuleArithmetic, DivisionsAndScalingAreExactOverTheirDomains) {
  for (int x = 0; x <= 65535; ++x) ASSERT_EQ(cc::Div255(x), ref::Round(x / 255.0)) << x;
  for (int level = 0; level <= 65535; ++level) {
    for (int a = 0; a < 256; ++a) {
      ASSERT_EQ(cc::ScaleByLevel(a, level), ref::Round(a * level / 65535.0)) << a << " " << level;
    }
  }
  // Byte opacities are exact: o / 255 is o * 257 steps.
  for (int o = 0; o < 256; ++o) ASSERT_EQ(cc::OpacityLevel(o / 255.0), o * 257) << o;
  EXPECT_EQ(cc::OpacityLevel(-0.5), 0);
  EXPECT_EQ(cc::OpacityLevel(2.0), 65535);
  EXPECT_EQ(cc::OpacityLevel(std::nan("")), 0);
}

// The vector rows divide in single precision where the rules divide integers:
// by the result alpha a (every numerator x < 256 * a they meet) and, in burn
// and dodge, by a channel (quotients clamped to 255). Both must give the
// integer floor exactly, over their whole domains.
TEST(RuleArithmetic, SinglePrecisionDivisionsAreExact) {
  using Isa = cc::IsaSse2;
  alignas(16) int32_t got[4];
  for (int a = 0; a < 256; ++a) {
    const Isa::F inverse = Isa::Inverse(Isa::Set32(a));
    for (int x = 0; x < 256 * std::max(a, 1); x += 4) {
      Isa::Store(reinterpret_cast<uint8_t*>(got), Isa::DivideFloor(_mm_setr_epi32(x, x + 1, x + 2, x + 3), inverse));
      for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], (x + k) / std::max(a, 1)) << x + k << " / " << a;
    }
  }
  for (int den = 0; den < 256; ++den) {
    for (int num = 0; num <= 65025; num += 4) {
      Isa::Store(reinterpret_cast<uint8_t*>(got),
                 Isa::QuotientFloor255(_mm_setr_epi32(num, num + 1, num + 2, num + 3), Isa::Set32(den)));
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(got[k], std::min(255, (num + k) / std::max(den, 1))) << num + k << " / " << den;
      }
    }
  }
  for (int p = 0; p <= 255 * 3; ++p) EXPECT_EQ(cc::DivideByAlpha(p, 3), ref::Round(p / 3.0));
}

// The modes with a rule per 16-bit lane divide by the result alpha in
// integers: a reciprocal floor(65535 / a) taken from single precision, the
// high half of the product and one step of the remainder. Exact for every
// alpha and every 16-bit numerator.
TEST(RuleArithmetic, IntegerDivisionByAnAlphaIsExact) {
  using Isa = cc::IsaSse2;
  alignas(16) int32_t m[4];
  alignas(16) uint16_t q[8];
  for (int a = 0; a < 256; ++a) {
    Isa::Store(reinterpret_cast<uint8_t*>(m), Isa::ReciprocalBelow65536(Isa::Set32(a)));
    ASSERT_EQ(m[0], 65535 / std::max(a, 1)) << a;
    if (a == 0) continue;
    const __m128i av = Isa::Set16(a), mv = Isa::Set16(m[0]);
    for (int x = 0; x < 65536; x += 8) {
      const __m128i xv = _mm_setr_epi16(short(x), short(x + 1), short(x + 2), short(x + 3), short(x + 4),
                                        short(x + 5), short(x + 6), short(x + 7));
      Isa::Store(reinterpret_cast<uint8_t*>(q), cc::Quotient16<Isa>(xv, av, mv));
      for (int k = 0; k < 8; ++k) ASSERT_EQ(q[k], (x + k) / a) << x + k << " / " << a;
    }
  }
}

TEST(WorkedExamples, WhiteStaysWhiteAndVeilsAddUpAsElsewhere) {
  const ref::Px white{255, 255, 255, 255};
  // White laid on white at every pair of partial alphas stays white.
  for (int e : {1, 2, 77, 128, 254}) {
    for (int a : {1, 3, 128, 200, 254}) {
      const ref::Px got = BltOne(SYNTH_FOURCC_NORM, {255, 255, 255, e}, {255, 255, 255, a});
      EXPECT_EQ(got.b, 255) << e << " " << a;
      EXPECT_EQ(got.a, e + ref::Round(a * (255.0 - e) / 255.0));
    }
  }
  // Seven layers of black at 10 % opacity over white: 120, as the exact
  // product gives, not 114.
  ref::Px px = white;
  for (int i = 0; i < 7; ++i) px = BltOne(SYNTH_FOURCC_NORM, {0, 0, 0, 255}, px, 0.1);
  EXPECT_EQ(px.b, 120);
  EXPECT_EQ(px.a, 255);
  // An opaque top through a full clip or mask stays opaque and exact.
  EXPECT_EQ(cc::EffectiveAlpha(255, 255, 65535), 255);
  uint8_t clip[4] = {0, 0, 0, 255}, s[4] = {10, 20, 30, 255}, d[4] = {200, 200, 200, 255};
  RowsAt(SYNTH_FOURCC_NORM, SimdLevel::kScalar).blt(65535, d, s, clip, 1);
  EXPECT_TRUE(Same(ref::Load(d), {10, 20, 30, 255}));
}

TEST(WorkedExamples, TransparentBasesContributeNothingOfTheirBytes) {
  // A red layer in every mode over transparent pixels (whatever bytes they
  // hold) stays red with its own alpha.
  for (SynthFourCC code : ref::kModes) {
    if (code == SYNTH_FOURCC_AMSK) continue;
    for (ref::Px base : {ref::Px{0, 0, 0, 0}, ref::Px{255, 255, 255, 0}, ref::Px{12, 200, 99, 0}}) {
      const ref::Px got = BltOne(code, {0, 0, 255, 180}, base);
      EXPECT_TRUE(Same(got, {0, 0, 255, 180})) << ref::Name(code);
    }
  }
  // Over an opaque base the mode shows in full; a transparent top leaves
  // every byte of the base.
  EXPECT_TRUE(Same(BltOne(SYNTH_FOURCC_MUL, {0, 0, 255, 255}, {255, 255, 255, 255}), {0, 0, 255, 255}));
  EXPECT_TRUE(Same(BltOne(SYNTH_FOURCC_MUL, {128, 128, 128, 255}, {128, 128, 128, 255}), {64, 64, 64, 255}));
  EXPECT_TRUE(Same(BltOne(SYNTH_FOURCC_SCRN, {9, 9, 9, 0}, {1, 2, 3, 0}), {1, 2, 3, 0}));
}

TEST(WorkedExamples, BlendCorners) {
  EXPECT_EQ(cc::BlendMul(255, 255), 255);
  EXPECT_EQ(cc::BlendMul(128, 128), 64);
  for (int b : {0, 1, 100, 255}) EXPECT_EQ(cc::BlendScreen(b, 255), 255);
  EXPECT_EQ(cc::BlendBurn(200, 0), 0);
  EXPECT_EQ(cc::BlendBurn(255, 0), 255);  // white is never burnt
  EXPECT_EQ(cc::BlendDodge(10, 255), 255);
  EXPECT_EQ(cc::BlendDodge(0, 255), 0);   // black is never dodged
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(cc::BlendSoftLight(b, 127), b);
    EXPECT_EQ(cc::BlendSoftLight(b, 128), b);
  }
  EXPECT_EQ(cc::BlendSoftLight(64, 255), 127);
  // Hard light of (100, 200) over 200: multiply by 200 below the middle,
  // screen with 145 above it.
  EXPECT_EQ(cc::BlendHardLight(200, 100), 157);
  EXPECT_EQ(cc::BlendHardLight(200, 200), 231);
  EXPECT_EQ(cc::BlendOverlay(100, 200), 157);
  // The soft-light table holds its rule.
  for (int t = 0; t < 256; ++t) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(cc::g_blend_tables[cc::kTableSoftLight][t * 256 + b], cc::BlendSoftLight(b, t));
    }
  }
}

TEST(WorkedExamples, EditsReplaceTheirTargetAndSubtractAlpha) {
  // An edit is computed from the backup, so applying it twice changes nothing
  // more: a faint dab on a half-transparent layer does not pile up alpha.
  const auto& norm = RowsAt(SYNTH_FOURCC_NORM, SimdLevel::kScalar);
  uint8_t top[4] = {200, 200, 200, 1}, under[4] = {100, 100, 100, 128}, dst[4];
  std::memcpy(dst, under, 4);
  norm.blend(65535, dst, under, top, nullptr, 1);
  const ref::Px once = ref::Load(dst);
  norm.blend(65535, dst, under, top, nullptr, 1);
  EXPECT_TRUE(Same(ref::Load(dst), once));
  EXPECT_EQ(once.a, 1 + ref::Round(128 * 254 / 255.0));

  // The lock form keeps every destination alpha, 0 included.
  uint8_t t2[8] = {200, 100, 50, 255, 10, 20, 30, 128};
  uint8_t d3[8] = {5, 5, 5, 0, 5, 5, 5, 77};
  norm.blend_lock(65535, d3, nullptr, t2, nullptr, 2);
  EXPECT_EQ(d3[3], 0);
  EXPECT_EQ(d3[7], 77);
  EXPECT_EQ(d3[0], 200);

  // "subA": a top alpha above the under alpha leaves alpha 0 and the under colour.
  uint8_t u4[4] = {11, 22, 33, 100}, t4[4] = {0, 0, 0, 150}, d4[4] = {1, 1, 1, 1};
  cc::SubAlphaScalarRow(65535, d4, u4, t4, 1);
  const uint8_t want4[4] = {11, 22, 33, 0};
  EXPECT_EQ(0, std::memcmp(d4, want4, 4));
  cc::SubAlphaScalarRow(Level(0.5), d4, u4, t4, 1);  // 150 at half opacity is 75
  EXPECT_EQ(d4[3], 25);
  cc::SubAlphaScalarRow(65535, d4, nullptr, t4, 1);
  EXPECT_EQ(d4[0] | d4[1] | d4[2] | d4[3], 0);
}

// The value by which an alpha-mask pixel scales the layer below.
TEST(WorkedExamples, MaskValueIsTheDarkestChannelTimesAlphaAndOpacity) {
  const uint8_t grey[4] = {128, 200, 129, 255}, white_half[4] = {255, 255, 255, 128},
                black[4] = {0, 0, 0, 255};
  EXPECT_EQ(cc::MaskValue(grey, 65535), 128);
  EXPECT_EQ(cc::MaskValue(white_half, 65535), 128);
  EXPECT_EQ(cc::MaskValue(black, 65535), 0);
  EXPECT_EQ(cc::MaskValue(white_half, Level(0.5)), 64);
  for (int g = 0; g < 256; g += 15) {
    for (int a = 0; a < 256; a += 17) {
      const uint8_t px[4] = {uint8_t(g), 255, uint8_t(g + (255 - g) / 2), uint8_t(a)};
      EXPECT_EQ(cc::MaskValue(px, Level(0.7)), ref::MaskValue(ref::Load(px), 0.7));
    }
  }
}
