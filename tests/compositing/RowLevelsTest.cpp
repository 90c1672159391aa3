// The row dispatch at every instruction-set level: rows of every length and
// starting position give the scalar row's bytes, also in place (the
// destination being the under row), write nothing outside the row and read
// nothing past it; a null source or a count of 0 or less writes nothing.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "ReferenceBlend.h"
#include "RowKernels.h"

using namespace testrows;

namespace {

// Bytes that end where a readable page ends: the page after it is
// inaccessible, so a read past the row faults in every build.
class PageEnd {
 public:
  PageEnd() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (base_ != nullptr && mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~PageEnd() {
    if (base_ != nullptr) munmap(base_, 2 * page_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  bool ok() const { return base_ != nullptr; }
  // `bytes` (at most a page) ending at the inaccessible page.
  uint8_t* Last(size_t bytes) { return base_ + page_ - bytes; }

 private:
  size_t page_;
  uint8_t* base_ = nullptr;
};

}  // namespace

TEST(RowLevels, EveryLengthAndStartGivesTheScalarBytes) {
  std::mt19937 rng(5);
  constexpr uint8_t kGuard = 0xA5;
  constexpr int kMaxPixels = 41;
  PageEnd src_page, under_page, clip_page, mask_page;
  ASSERT_TRUE(src_page.ok() && under_page.ok() && clip_page.ok() && mask_page.ok());
  for (SynthFourCC code : ref::kModes) {
    const auto& scalar = RowsAt(code, SimdLevel::kScalar);
    // Every length up to five AVX2 groups and every tail after them, at every
    // 4-byte start within a 32-byte line.
    for (int n = 0; n <= kMaxPixels; ++n) {
      for (int start = 0; start < 8; ++start) {
        // The sources end exactly where a readable page ends; the
        // destination has guard bytes on both sides.
        uint8_t* s = src_page.Last(4 * n);
        uint8_t* u = under_page.Last(4 * n);
        uint8_t* clip = clip_page.Last(4 * n);
        uint8_t* mask = mask_page.Last(n);
        std::vector<uint8_t> dst0(4 * n);
        FillRandom(s, n, rng, 0);
        FillRandom(u, n, rng, rng() % 3);
        FillRandom(clip, n, rng, 0);
        FillRandom(dst0.data(), n, rng, rng() % 3);
        for (int i = 0; i < n; ++i) mask[i] = RandomAlpha(rng);
        const uint8_t* gate = rng() % 4 != 0 ? mask : nullptr;
        const int level = Level(rng() % 2 ? 1.0 : 0.7);

        std::vector<uint8_t> want_blt = dst0, want_blend = dst0, want_lock = dst0;
        std::vector<uint8_t> under0(u, u + 4 * n), want_in_place = under0, want_lock_in_place = under0;
        scalar.blt(level, want_blt.data(), s, clip, n);
        scalar.blend(level, want_blend.data(), u, s, gate, n);
        scalar.blend_lock(level, want_lock.data(), u, s, gate, n);
        scalar.blend(level, want_in_place.data(), want_in_place.data(), s, gate, n);
        scalar.blend_lock(level, want_lock_in_place.data(), want_lock_in_place.data(), s, gate, n);
        for (SimdLevel simd : Levels()) {
          const auto& k = RowsAt(code, simd);
          Row dst(n + 16);
          uint8_t* d = dst.px(start);
          auto run = [&](const std::vector<uint8_t>& from, const std::vector<uint8_t>& want, auto&& call,
                         const char* what) {
            std::memset(dst.data(), kGuard, 4 * (n + 16));
            if (n > 0) std::memcpy(d, from.data(), 4 * n);
            call();
            ASSERT_EQ(std::vector<uint8_t>(d, d + 4 * n), want)
                << ref::Name(code) << " " << what << " " << cx::compositing::SimdLevelName(simd)
                << " n=" << n << " start=" << start;
            for (int g = 0; g < 4 * start; ++g) ASSERT_EQ(dst.data()[g], kGuard);
            for (int g = 4 * (start + n); g < 4 * (n + 16); ++g) ASSERT_EQ(dst.data()[g], kGuard);
          };
          run(dst0, want_blt, [&] { k.blt(level, d, s, clip, n); }, "blt");
          run(dst0, want_blend, [&] { k.blend(level, d, u, s, gate, n); }, "blend");
          run(dst0, want_lock, [&] { k.blend_lock(level, d, u, s, gate, n); }, "lock");
          run(under0, want_in_place, [&] { k.blend(level, d, d, s, gate, n); }, "blend in place");
          run(under0, want_lock_in_place, [&] { k.blend_lock(level, d, d, s, gate, n); }, "lock in place");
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

// The blend over a set of rows (a block piece's, each image with its own row
// step): every row gets the bytes the scalar row gives it alone, at every
// level, for one to five rows, every length up to five AVX2 groups and every
// tail, every 4-byte start within a 32-byte line, with and without a
// selection, at full and lower opacity, with and without protected alpha,
// over a backup row, none or in place. Bytes between and around the rows
// stay as they were; the last source rows end where a readable page ends.
TEST(RowLevels, BlendOverRowsGivesEachRowTheScalarBytes) {
  std::mt19937 rng(23);
  constexpr uint8_t kGuard = 0x5A;
  constexpr int kMaxPixels = 41;
  PageEnd over_page, under_page, mask_page;
  ASSERT_TRUE(over_page.ok() && under_page.ok() && mask_page.ok());
  for (SynthFourCC code : ref::kModes) {
    const auto& scalar = RowsAt(code, SimdLevel::kScalar);
    for (int n = 0; n <= kMaxPixels; ++n) {
      for (int start = 0; start < 8; ++start) {
        const int rows = 1 + (n + start) % 5;
        const size_t over_step = 4 * static_cast<size_t>(n + 3), under_step = 4 * static_cast<size_t>(n + 5);
        const size_t mask_step = static_cast<size_t>(n + 7), dst_px = static_cast<size_t>(n + 11);
        const size_t last = static_cast<size_t>(rows - 1);
        uint8_t* o = over_page.Last(over_step * last + 4 * n);
        uint8_t* u = under_page.Last(under_step * last + 4 * n);
        uint8_t* mask = mask_page.Last(mask_step * last + n);
        FillRandom(o, over_step / 4 * last + n, rng, 0);
        FillRandom(u, under_step / 4 * last + n, rng, rng() % 3);
        for (size_t i = 0; i < mask_step * last + n; ++i) mask[i] = RandomAlpha(rng);
        const uint8_t* gate = rng() % 4 != 0 ? mask : nullptr;
        const int level = Level(rng() % 2 ? 1.0 : 0.7);
        std::vector<uint8_t> dst0(4 * dst_px * rows);
        FillRandom(dst0.data(), dst_px * rows, rng, rng() % 3);
        const size_t buf_bytes = 4 * (dst_px * rows + 8);
        enum Under { kBackup, kNone, kInPlace };
        for (const bool lock : {false, true}) {
          for (const Under under : {kBackup, kNone, kInPlace}) {
            // The rows as the walk lays them out: guard bytes around and between them.
            auto laid_out = [&](Row& buf) {
              uint8_t* d = buf.px(start);
              std::memset(buf.data(), kGuard, buf_bytes);
              for (int r = 0; r < rows; ++r) {
                const uint8_t* from = under == kInPlace ? u + under_step * r : dst0.data() + 4 * dst_px * r;
                if (n > 0) std::memcpy(d + 4 * dst_px * r, from, 4 * n);
              }
              return d;
            };
            auto set_of = [&](uint8_t* d) {
              const uint8_t* under_rows = under == kBackup ? u : under == kInPlace ? d : nullptr;
              const size_t step = under == kInPlace ? 4 * dst_px : under_step;
              return cx::compositing::BlendRowSet{d, 4 * dst_px, under_rows, step, o, over_step, gate, mask_step,
                                                  n, rows};
            };
            Row want(dst_px * rows + 8);
            {
              const cx::compositing::BlendRowSet s = set_of(laid_out(want));
              for (int r = 0; r < rows; ++r) {
                (lock ? scalar.blend_lock : scalar.blend)(
                    level, s.dst + s.dst_step * r, s.under ? s.under + s.under_step * r : nullptr,
                    o + over_step * r, gate ? gate + mask_step * r : nullptr, n);
              }
            }
            for (SimdLevel simd : Levels()) {
              const auto& k = RowsAt(code, simd);
              Row got(dst_px * rows + 8);
              (lock ? k.blend_lock_rows : k.blend_rows)(level, set_of(laid_out(got)));
              ASSERT_EQ(std::vector<uint8_t>(got.data(), got.data() + buf_bytes),
                        std::vector<uint8_t>(want.data(), want.data() + buf_bytes))
                  << ref::Name(code) << " " << cx::compositing::SimdLevelName(simd) << " lock=" << lock
                  << " under=" << under << " n=" << n << " start=" << start << " rows=" << rows
                  << " mask=" << (gate != nullptr);
            }
          }
        }
      }
    }
    // A null over row, no rows or no pixels write nothing.
    for (SimdLevel simd : Levels()) {
      const auto& k = RowsAt(code, simd);
      Row dst(16), src(16);
      std::memset(dst.data(), kGuard, 64);
      FillRandom(src.data(), 16, rng, 1);
      const size_t step = 32;
      k.blend_rows(65535, {dst.data(), step, src.data(), step, nullptr, step, nullptr, 0, 8, 2});
      k.blend_lock_rows(65535, {dst.data(), step, src.data(), step, src.data(), step, nullptr, 0, 8, 0});
      k.blend_rows(65535, {dst.data(), step, src.data(), step, src.data(), step, nullptr, 0, 0, 2});
      for (int g = 0; g < 64; ++g) ASSERT_EQ(dst.data()[g], kGuard) << ref::Name(code);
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
