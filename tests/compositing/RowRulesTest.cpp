// The per-pixel rules: every mode's blend colour over all (base, top) pairs,
// the alpha-mask alpha, the over rule, and the worked examples of each rule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "compositing/BlendRules.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

constexpr int kPairs = 256 * 256;

// Pixel i = t * 256 + b: blue pairs (b, t), green (255 - b, 255 - t), red
// ((b + 37) & 255, t): each channel sees every pair once.
void FillPairs(uint8_t* top, uint8_t* base) {
  for (int t = 0; t < 256; ++t) {
    for (int b = 0; b < 256; ++b) {
      uint8_t* tp = top + 4 * (t * 256 + b);
      uint8_t* bp = base + 4 * (t * 256 + b);
      tp[0] = uint8_t(t), tp[1] = uint8_t(255 - t), tp[2] = uint8_t(t), tp[3] = 255;
      bp[0] = uint8_t(b), bp[1] = uint8_t(255 - b), bp[2] = uint8_t((b + 37) & 255), bp[3] = 255;
    }
  }
}

void ExpectBlendTable(SynthFourCC code, const uint8_t* out, const uint8_t* base, const char* what) {
  int failures = 0;
  for (int i = 0; i < kPairs && failures < 5; ++i) {
    const int t = i >> 8;
    const uint8_t* bp = base + 4 * i;
    const int want[4] = {ref::Blend(code, bp[0], t), ref::Blend(code, bp[1], 255 - t),
                         ref::Blend(code, bp[2], t), 255};
    for (int c = 0; c < 4; ++c) {
      if (out[4 * i + c] != want[c]) {
        ++failures;
        ADD_FAILURE() << what << " " << ref::Name(code) << " t=" << t << " channel " << c
                      << " base=" << int(bp[c]) << ": got " << int(out[4 * i + c]) << " want "
                      << want[c];
      }
    }
  }
}

}  // namespace

// With an effective alpha of 255 every operation stores the blend colour with
// alpha 255, in the scalar and in the SSE2 rows alike.
TEST(BlendRule, EveryModeOverAllPairsMatchesTheTable) {
  Row top(kPairs), base(kPairs), out(kPairs), dst(kPairs);
  FillPairs(top.data(), base.data());
  const double one = 1.0;
  for (SynthFourCC code : ref::kModes) {
    if (code == SYNTH_FOURCC_AMSK) continue;  // replaces the alpha instead; below
    const Kernels k = KernelsFor(code);
    for (BltRowFn f : {k.blt_scalar, k.blt_aligned, k.blt_unaligned, k.blt_dispatch}) {
      std::memcpy(out.data(), base.data(), 4 * kPairs);
      f(&one, out.data(), top.data(), nullptr, kPairs);
      ExpectBlendTable(code, out.data(), base.data(), "BltSynth");
    }
    for (BlendRowFn f : {k.blend_scalar, k.blend_aligned, k.blend_unaligned, k.blend_dispatch,
                         k.lock_scalar, k.lock_aligned, k.lock_unaligned, k.lock_dispatch}) {
      for (int i = 0; i < kPairs; ++i) {  // some other opaque destination
        dst.px(i)[0] = uint8_t(i * 7), dst.px(i)[1] = uint8_t(i >> 3), dst.px(i)[2] = 9;
        dst.px(i)[3] = 255;
      }
      f(&one, dst.data(), base.data(), top.data(), nullptr, kPairs);
      ExpectBlendTable(code, dst.data(), base.data(), "BlendSynth");
    }
  }
}

TEST(BlendRule, AlphaMaskAlphaStaysInRangeAndWhiteGivesZero) {
  uint8_t base[4];
  for (int g = 0; g < 256; ++g) {
    for (int e = 0; e < 256; e += 3) {
      for (int a = 0; a < 256; a += 5) {
        base[0] = uint8_t(g), base[1] = uint8_t(g == 255 ? 255 : g + (e & 1)), base[2] = 255;
        base[3] = uint8_t(a);
        const int v = cc::AlphaMaskAlpha(e, base);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
        ASSERT_EQ(v, g == 255 ? 0 : g * e * a / 65025) << g << " " << e << " " << a;
      }
    }
  }
  const uint8_t black_opaque[4] = {0, 0, 0, 255};
  const uint8_t grey_opaque[4] = {128, 200, 129, 255};
  EXPECT_EQ(cc::AlphaMaskAlpha(255, black_opaque), 0);
  EXPECT_EQ(cc::AlphaMaskAlpha(255, grey_opaque), 128);  // the darkest channel counts
  EXPECT_EQ(cc::AlphaMaskAlpha(254, grey_opaque), 127);
}

TEST(BlendRule, WorkedChannelExamples) {
  EXPECT_EQ(cc::BlendBurn(200, 0), 0);
  EXPECT_EQ(cc::BlendDodge(10, 255), 255);
  EXPECT_EQ(cc::BlendMul(255, 255), 254);
  for (int b : {0, 1, 100, 255}) EXPECT_EQ(cc::BlendScreen(b, 255), 255);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(cc::BlendSoftLight(b, 127), b);
    EXPECT_EQ(cc::BlendSoftLight(b, 128), b);
  }
  EXPECT_EQ(cc::BlendSoftLight(64, 255), 127);
  EXPECT_EQ(cc::BlendHardLight(200, 100), 156);
  EXPECT_EQ(cc::BlendHardLight(200, 200), 233);
}

TEST(OverRule, WorkedCases) {
  uint8_t out[4];
  const uint8_t white[4] = {255, 255, 255, 128};
  cc::OverPixel(white, 128, white, out);
  EXPECT_EQ(out[3], 192);
  EXPECT_EQ(out[0], 254);
  // e = 0 keeps the under pixel; an under alpha of 0 takes the top colour.
  const uint8_t top[4] = {1, 2, 3, 99};
  const uint8_t under[4] = {9, 8, 7, 77};
  cc::OverPixel(top, 0, under, out);
  EXPECT_EQ(0, std::memcmp(out, under, 4));
  const uint8_t clear[4] = {9, 8, 7, 0};
  cc::OverPixel(top, 0, clear, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[3], 0);
  // Effective alpha: a full clip costs one step; half opacity truncates.
  EXPECT_EQ(cc::EffectiveAlpha(255, 255, 1.0), 254);
  EXPECT_EQ(cc::EffectiveAlpha(255, 0.5), 127);
  // Through a selection a fully selected pixel keeps its alpha; partly
  // selected ones scale by >> 8.
  EXPECT_EQ(cc::SelectedAlpha(255, 255, 1.0), 255);
  EXPECT_EQ(cc::SelectedAlpha(37, 255, 1.0), 37);
  EXPECT_EQ(cc::SelectedAlpha(255, 254, 1.0), 253);
  EXPECT_EQ(cc::SelectedAlpha(255, 1, 1.0), 0);
  EXPECT_EQ(cc::SelectedAlpha(255, 255, 0.5), 127);
}

TEST(ScalarRow, WorkedEditExamples) {
  const Kernels norm = KernelsFor(SYNTH_FOURCC_NORM);
  const double one = 1.0;
  // White top fully selected over opaque black: white, exactly; selected at
  // 128 the alpha is 127 and the colour (255 * 127 + 0) >> 8 = 126.
  uint8_t top[4] = {255, 255, 255, 255}, under[4] = {0, 0, 0, 255}, dst[4] = {0, 0, 0, 255};
  const uint8_t mask = 255;
  norm.blend_scalar(&one, dst, under, top, &mask, 1);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(dst[3], 255);
  const uint8_t half_selected = 128;
  std::memcpy(dst, under, 4);
  norm.blend_scalar(&one, dst, under, top, &half_selected, 1);
  EXPECT_EQ(dst[0], 126);
  EXPECT_EQ(dst[3], 255);

  // A null under row reads transparent black: "mul " blends to black with alpha e.
  const Kernels mul = KernelsFor(SYNTH_FOURCC_MUL);
  uint8_t t2[8] = {200, 100, 50, 255, 10, 20, 30, 128};
  uint8_t d2[8] = {};
  mul.blend_scalar(&one, d2, nullptr, t2, nullptr, 2);
  const uint8_t want2[8] = {0, 0, 0, 255, 0, 0, 0, 128};
  EXPECT_EQ(0, std::memcmp(d2, want2, 8));

  // The lock form keeps every destination alpha, 0 included.
  uint8_t d3[8] = {5, 5, 5, 0, 5, 5, 5, 77};
  norm.lock_scalar(&one, d3, nullptr, t2, nullptr, 2);
  EXPECT_EQ(d3[3], 0);
  EXPECT_EQ(d3[7], 77);
  EXPECT_EQ(d3[0], 200);

  // "subA": a top alpha above the under alpha leaves alpha 0 and the under colour.
  uint8_t u4[4] = {11, 22, 33, 100}, t4[4] = {0, 0, 0, 150}, d4[4] = {1, 1, 1, 1};
  cc::SubAlphaScalarRow(&one, d4, u4, t4, 1);
  const uint8_t want4[4] = {11, 22, 33, 0};
  EXPECT_EQ(0, std::memcmp(d4, want4, 4));
  const double half = 0.5;  // 150 * 0.5 = 75
  cc::SubAlphaScalarRow(&half, d4, u4, t4, 1);
  EXPECT_EQ(d4[3], 25);
  cc::SubAlphaScalarRow(&one, d4, nullptr, t4, 1);
  EXPECT_EQ(d4[0] | d4[1] | d4[2] | d4[3], 0);
}

// Where an edit lays nothing onto its backup (a transparent top, a mask byte
// that scales it to nothing, or an alpha-mask alpha of 0 over a white base),
// every kernel stores the backup pixel, colour bytes under alpha 0 included,
// whatever the destination holds; the lock form keeps the destination alpha.
TEST(BlendRow, NothingLaidGivesTheBackupByteForByte) {
  std::mt19937 rng(31);
  const int n = 37;
  for (SynthFourCC code : ref::kModes) {
    const Kernels k = KernelsFor(code);
    Row over(n), under(n), dst0(n);
    FillRandom(under.data(), n, rng, 0);
    FillRandom(dst0.data(), n, rng, 0);
    FillRandom(over.data(), n, rng, 0);
    std::vector<uint8_t> mask(n);
    for (int i = 0; i < n; ++i) {
      mask[i] = static_cast<uint8_t>(rng());
      switch (i % 4) {
        case 0: over.px(i)[3] = 0; break;
        case 1: mask[i] = 0; break;
        case 2: mask[i] = 1, over.px(i)[3] = 200; break;  // (200 * 1) >> 8 = 0
        default: mask[i] = 255, over.px(i)[3] = 255; break;  // laid: the rules apply
      }
    }
    const uint8_t white[4] = {255, 255, 255, 90};
    if (code == SYNTH_FOURCC_AMSK) std::memcpy(under.px(7), white, 4);
    const double one = 1.0;
    for (int lock = 0; lock < 2; ++lock) {
      const BlendRowFn fns[4] = {lock ? k.lock_scalar : k.blend_scalar, lock ? k.lock_aligned : k.blend_aligned,
                                 lock ? k.lock_unaligned : k.blend_unaligned,
                                 lock ? k.lock_dispatch : k.blend_dispatch};
      for (BlendRowFn f : fns) {
        Row dst(n);
        std::memcpy(dst.data(), dst0.data(), 4 * n);
        f(&one, dst.data(), under.data(), over.data(), mask.data(), n);
        for (int i = 0; i < n; ++i) {
          const bool nothing = i % 4 != 3 || (code == SYNTH_FOURCC_AMSK && i == 7);
          if (!nothing) continue;
          for (int c = 0; c < 4; ++c) {
            const int want = lock && c == 3 ? dst0.px(i)[3] : under.px(i)[c];
            ASSERT_EQ(dst.px(i)[c], want) << ref::Name(code) << " lock=" << lock << " pixel " << i << " byte " << c;
          }
        }
      }
    }
  }
}

// "mul " of 128 over 128, opaque, opacity 1: 64 in every colour, through the
// scalar row and both vector rows.
TEST(BltRow, MultiplyOfHalfGreysIs64Everywhere) {
  const Kernels k = KernelsFor(SYNTH_FOURCC_MUL);
  const double one = 1.0;
  for (BltRowFn f : {k.blt_scalar, k.blt_aligned, k.blt_unaligned}) {
    Row src(8), dst(8);
    for (int i = 0; i < 8; ++i) {
      std::memset(src.px(i), 128, 3), src.px(i)[3] = 255;
      std::memset(dst.px(i), 128, 3), dst.px(i)[3] = 255;
    }
    f(&one, dst.data(), src.data(), nullptr, 8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(dst.px(i)[0], 64);
      EXPECT_EQ(dst.px(i)[3], 255);
    }
  }
}
