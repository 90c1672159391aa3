// The row dispatch at every instruction-set level: rows of every length and
// starting position give the scalar row's bytes, write nothing outside the
// row and read nothing past it; a null source or a count of 0 or less writes
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ReferenceBlend.h"
#include "RowKernels.h"

using namespace testrows;

TEST(RowLevels, EveryLengthAndStartGivesTheScalarBytes) {
  std::mt19937 rng(5);
  constexpr uint8_t kGuard = 0xA5;
  constexpr int kMaxPixels = 41;
  for (SynthFourCC code : ref::kModes) {
    const auto& scalar = RowsAt(code, SimdLevel::kScalar);
    for (int n = 0; n <= kMaxPixels; n += (n < 18 ? 1 : 7)) {
      for (int start = 0; start < 8; start += 3) {
        // The sources end exactly where their heap blocks end, so that
        // AddressSanitizer reports any read past a row; the destination has
        // guard bytes on both sides.
        auto exact = [](size_t bytes) { return std::unique_ptr<uint8_t[]>(new uint8_t[bytes + 1]); };
        auto src = exact(4 * (start + n)), under = exact(4 * (start + n)), clip = exact(4 * n),
             mask = exact(n), dst0 = exact(4 * n);
        FillRandom(src.get() + 4 * start, n, rng, 0);
        FillRandom(under.get() + 4 * start, n, rng, rng() % 3);
        FillRandom(clip.get(), n, rng, 0);
        FillRandom(dst0.get(), n, rng, rng() % 3);
        for (int i = 0; i < n; ++i) mask[i] = RandomAlpha(rng);
        const uint8_t* s = src.get() + 4 * start;
        const uint8_t* u = under.get() + 4 * start;
        const int level = Level(rng() % 2 ? 1.0 : 0.7);

        std::vector<uint8_t> want_blt(dst0.get(), dst0.get() + 4 * n), want_blend = want_blt,
                                                                        want_lock = want_blt;
        scalar.blt(level, want_blt.data(), s, clip.get(), n);
        scalar.blend(level, want_blend.data(), u, s, mask.get(), n);
        scalar.blend_lock(level, want_lock.data(), u, s, mask.get(), n);
        for (SimdLevel simd : Levels()) {
          const auto& k = RowsAt(code, simd);
          Row dst(n + 16);
          uint8_t* d = dst.px(start);
          auto run = [&](const std::vector<uint8_t>& want, auto&& call, const char* what) {
            std::memset(dst.data(), kGuard, 4 * (n + 16));
            std::memcpy(d, dst0.get(), 4 * n);
            call();
            ASSERT_EQ(std::vector<uint8_t>(d, d + 4 * n), want)
                << ref::Name(code) << " " << what << " " << cx::compositing::SimdLevelName(simd)
                << " n=" << n << " start=" << start;
            for (int g = 0; g < 4 * start; ++g) ASSERT_EQ(dst.data()[g], kGuard);
            for (int g = 4 * (start + n); g < 4 * (n + 16); ++g) ASSERT_EQ(dst.data()[g], kGuard);
          };
          run(want_blt, [&] { k.blt(level, d, s, clip.get(), n); }, "blt");
          run(want_blend, [&] { k.blend(level, d, u, s, mask.get(), n); }, "blend");
          run(want_lock, [&] { k.blend_lock(level, d, u, s, mask.get(), n); }, "lock");
        }
      }
    }
    // A null over or source row, or a count of 0 or less, writes nothing.
    for (SimdLevel simd : Levels()) {
      const auto& k = RowsAt(code, simd);
      Row dst(8);
      std::memset(dst.data(), kGuard, 32);
      k.blend(65535, dst.data(), nullptr, nullptr, nullptr, 8);
      k.blend_lock(65535, dst.data(), nullptr, nullptr, nullptr, 8);
      k.blt(65535, dst.data(), nullptr, nullptr, 8);
      Row src(8);
      FillRandom(src.data(), 8, rng, 1);
      k.blt(65535, dst.data(), src.data(), nullptr, -3);
      k.blend(65535, dst.data(), src.data(), src.data(), nullptr, 0);
      for (int g = 0; g < 32; ++g) ASSERT_EQ(dst.data()[g], kGuard) << ref::Name(code);
    }
  }
}

// The levels themselves: the processor's widest is chosen unless the
// environment forces one, and a level the processor lacks falls back.
TEST(RowLevels, SwitchingLevelsClampsToTheProcessor) {
  AtLevel restore(cx::compositing::ActiveSimdLevel());
  const SimdLevel supported = cx::compositing::SupportedSimdLevel();
  EXPECT_GE(static_cast<int>(supported), static_cast<int>(SimdLevel::kSse2));
  {
    AtLevel scalar(SimdLevel::kScalar);
    EXPECT_EQ(cx::compositing::ActiveSimdLevel(), SimdLevel::kScalar);
    EXPECT_EQ(cx::compositing::FindLayerModeRows(SYNTH_FOURCC_MUL),
              &RowsAt(SYNTH_FOURCC_MUL, SimdLevel::kScalar));
  }
  EXPECT_EQ(cx::compositing::SetSimdLevel(SimdLevel::kAvx2), supported);
  EXPECT_EQ(cx::compositing::FindLayerModeRows(SYNTH_FOURCC_SUBA), nullptr);
  EXPECT_EQ(cx::compositing::FindLayerModeRows(0x12345678u), nullptr);
}
