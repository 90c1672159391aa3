// The SSE2 rows against the scalar reference: random rows within the stated
// bounds, the two common situations exactly, aligned and unaligned forms equal
// to the byte, the row dispatch at every length and misalignment, and the pair
// composite's worked cases.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "compositing/BlendRules.h"
#include "compositing/CompositePixelPair.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

// Whether the pair composite takes the exact path for a pixel with top alpha
// a, bottom alpha b and pair mate bottom alpha mate_b; otherwise the colour
// may differ from the scalar rule by the returned bound (result alpha ra).
bool ExactPath(int a, int b, int mate_b) {
  return a == 0 || a == 255 || b == 0 || (b == 255 && mate_b == 255);
}
int PathBound(int a, int b, int mate_b, int ra) {
  return ExactPath(a, b, mate_b) ? 0 : 2 + 254 / ra;
}

struct Case {
  std::vector<uint8_t> top, under, dst, mask;
  double opacity;
};

Case RandomCase(std::mt19937& rng, int n, int under_kind, int dst_kind) {
  Case c;
  c.top.resize(4 * n), c.under.resize(4 * n), c.dst.resize(4 * n), c.mask.resize(n);
  FillRandom(c.top.data(), n, rng, 0);
  FillRandom(c.under.data(), n, rng, under_kind);
  FillRandom(c.dst.data(), n, rng, dst_kind);
  for (auto& m : c.mask) m = RandomAlpha(rng);
  const double ops[] = {1.0, 0.5, 0.3, 0.999, 0.0};
  c.opacity = ops[rng() % 5];
  return c;
}

// Vector rows start at a group boundary: pixel i's mate is i ^ 1.
void CheckBlt(SynthFourCC code, const Case& c, const uint8_t* clip, const uint8_t* got,
              const uint8_t* want, int n) {
  for (int i = 0; i < n; ++i) {
    const int mate = i ^ 1;
    int e = cc::EffectiveAlpha(c.top[4 * i + 3], c.opacity);
    if (clip) e = cc::EffectiveAlpha(c.top[4 * i + 3], clip[4 * i + 3], c.opacity);
    if (code == SYNTH_FOURCC_AMSK) e = cc::AlphaMaskAlpha(e, &c.dst[4 * i]);
    const int b = c.dst[4 * i + 3];
    const int bound = PathBound(e, b, mate < n ? c.dst[4 * mate + 3] : 255, want[4 * i + 3]);
    ASSERT_EQ(got[4 * i + 3], want[4 * i + 3]) << ref::Name(code) << " alpha at " << i;
    for (int ch = 0; ch < 3; ++ch) {
      ASSERT_LE(std::abs(got[4 * i + ch] - want[4 * i + ch]), bound)
          << ref::Name(code) << " pixel " << i << " e=" << e << " b=" << b;
    }
  }
}

}  // namespace

namespace {

__m128i Pair(int b0, int g0, int r0, int a0, int b1, int g1, int r1, int a1) {
  return _mm_setr_epi16(short(b0), short(g0), short(r0), short(a0), short(b1), short(g1),
                        short(r1), short(a1));
}

std::array<uint16_t, 8> Lanes(__m128i v) {
  std::array<uint16_t, 8> out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), v);
  return out;
}

}  // namespace

TEST(VectorRows, BltSynthWithinBoundsOfScalar) {
  std::mt19937 rng(1234);
  const int n = 4096;
  for (SynthFourCC code : ref::kModes) {
    const Kernels k = KernelsFor(code);
    for (int round = 0; round < 6; ++round) {
      Case c = RandomCase(rng, n, 0, round % 3);
      std::vector<uint8_t> clip(4 * n);
      FillRandom(clip.data(), n, rng, 0);
      for (const uint8_t* cl : {static_cast<const uint8_t*>(nullptr),
                                static_cast<const uint8_t*>(clip.data())}) {
        Row src(n), want(n), got(n);
        std::memcpy(src.data(), c.top.data(), 4 * n);
        std::memcpy(want.data(), c.dst.data(), 4 * n);
        std::memcpy(got.data(), c.dst.data(), 4 * n);
        k.blt_scalar(&c.opacity, want.data(), src.data(), cl, n);
        k.blt_aligned(&c.opacity, got.data(), src.data(), cl, n);
        CheckBlt(code, c, cl, got.data(), want.data(), n);
        if (round % 3 != 0) {  // opaque or transparent destination: exact
          ASSERT_EQ(0, std::memcmp(got.data(), want.data(), 4 * n)) << ref::Name(code);
        }
      }
    }
  }
}

TEST(VectorRows, BlendSynthWithinBoundsOfScalarAndExactInCommonCases) {
  std::mt19937 rng(99);
  const int n = 2048;
  for (SynthFourCC code : ref::kModes) {
    const Kernels k = KernelsFor(code);
    for (int round = 0; round < 9; ++round) {
      const int kind = round % 3;  // 0 random, 1 opaque, 2 transparent under and destination
      Case c = RandomCase(rng, n, kind, kind);
      for (bool with_mask : {false, true}) {
        const uint8_t* mask = with_mask ? c.mask.data() : nullptr;
        Row over(n), under(n), want(n), got(n), want_lock(n), got_lock(n);
        std::memcpy(over.data(), c.top.data(), 4 * n);
        std::memcpy(under.data(), c.under.data(), 4 * n);
        for (Row* r : {&want, &got, &want_lock, &got_lock}) std::memcpy(r->data(), c.dst.data(), 4 * n);
        k.blend_scalar(&c.opacity, want.data(), under.data(), over.data(), mask, n);
        k.blend_aligned(&c.opacity, got.data(), under.data(), over.data(), mask, n);
        k.lock_scalar(&c.opacity, want_lock.data(), under.data(), over.data(), mask, n);
        k.lock_aligned(&c.opacity, got_lock.data(), under.data(), over.data(), mask, n);
        if (kind != 0) {
          ASSERT_EQ(0, std::memcmp(got.data(), want.data(), 4 * n)) << ref::Name(code) << kind;
        }
        for (int i = 0; i < n; ++i) {
          const int mate = i ^ 1;
          const uint8_t* t = &c.top[4 * i];
          const uint8_t* u = &c.under[4 * i];
          const uint8_t* d = &c.dst[4 * i];
          int e = mask ? cc::SelectedAlpha(t[3], mask[i], c.opacity)
                       : cc::EffectiveAlpha(t[3], c.opacity);
          if (code == SYNTH_FOURCC_AMSK) e = cc::AlphaMaskAlpha(e, u);
          // X's alpha from the scalar rule (the vector rows agree on it).
          uint8_t x[4];
          const uint8_t colour[4] = {0, 0, 0, 0};
          cc::OverPixel(colour, e, u, x);
          const int bx = PathBound(e, u[3], c.under[4 * mate + 3], x[3]);
          const int by = PathBound(x[3], d[3], c.dst[4 * mate + 3], want.px(i)[3]);
          const int bound = bx == 0 && by == 0 ? 0 : bx + by + 1;
          ASSERT_EQ(got.px(i)[3], want.px(i)[3]) << ref::Name(code) << " alpha at " << i;
          ASSERT_EQ(got_lock.px(i)[3], d[3]);
          ASSERT_EQ(want_lock.px(i)[3], d[3]);
          for (int ch = 0; ch < 3; ++ch) {
            ASSERT_LE(std::abs(got.px(i)[ch] - want.px(i)[ch]), bound)
                << ref::Name(code) << " pixel " << i << " e=" << e << " u.a=" << int(u[3])
                << " d.a=" << int(d[3]);
            ASSERT_EQ(got_lock.px(i)[ch], got.px(i)[ch]);
            ASSERT_EQ(want_lock.px(i)[ch], want.px(i)[ch]);
          }
        }
      }
    }
  }
}

TEST(VectorRows, AlignedAndUnalignedStoreTheSameBytes) {
  std::mt19937 rng(7);
  const int n = 67;
  for (SynthFourCC code : ref::kModes) {
    const Kernels k = KernelsFor(code);
    Case c = RandomCase(rng, n + 1, 0, 0);
    // The unaligned forms read the sources one pixel past a boundary.
    Row src(n + 1), src_off(n + 2), under(n + 1), under_off(n + 2);
    std::memcpy(src.data(), c.top.data(), 4 * n);
    std::memcpy(src_off.px(1), c.top.data(), 4 * n);
    std::memcpy(under.data(), c.under.data(), 4 * n);
    std::memcpy(under_off.px(1), c.under.data(), 4 * n);
    Row a(n), b(n), b2(n);
    for (Row* r : {&a, &b, &b2}) std::memcpy(r->data(), c.dst.data(), 4 * n);
    k.blt_aligned(&c.opacity, a.data(), src.data(), nullptr, n);
    k.blt_unaligned(&c.opacity, b.data(), src.data(), nullptr, n);
    k.blt_unaligned(&c.opacity, b2.data(), src_off.px(1), nullptr, n);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 4 * n)) << ref::Name(code);
    EXPECT_EQ(0, std::memcmp(a.data(), b2.data(), 4 * n)) << ref::Name(code);
    for (Row* r : {&a, &b, &b2}) std::memcpy(r->data(), c.dst.data(), 4 * n);
    k.blend_aligned(&c.opacity, a.data(), under.data(), src.data(), c.mask.data(), n);
    k.blend_unaligned(&c.opacity, b.data(), under.data(), src.data(), c.mask.data(), n);
    k.blend_unaligned(&c.opacity, b2.data(), under_off.px(1), src_off.px(1), c.mask.data(), n);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 4 * n)) << ref::Name(code);
    EXPECT_EQ(0, std::memcmp(a.data(), b2.data(), 4 * n)) << ref::Name(code);
  }
}

// Rows of 0 to 9 pixels at every misalignment of destination and source.
// The sources and the mask end exactly where their heap buffers end, so that
// AddressSanitizer reports any read past a row; the destination has guard
// bytes on both sides. On opaque pixels the dispatch matches the scalar row
// exactly.
TEST(RowDispatch, EveryLengthAndMisalignmentWritesOnlyTheRow) {
  std::mt19937 rng(5);
  constexpr uint8_t kGuard = 0xA5;
  for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_MUL, SYNTH_FOURCC_SLIT}) {
    const Kernels k = KernelsFor(code);
    for (int n = 0; n <= 9; ++n) {
      for (int dmis = 0; dmis < 4; ++dmis) {
        for (int smis = 0; smis < 4; ++smis) {
          Case c = RandomCase(rng, n + 1, 1, 1);
          c.opacity = 0.75;
          Row dst(n + 8);
          std::memset(dst.data(), kGuard, 4 * (n + 8));
          uint8_t* d = dst.px(dmis);
          std::memcpy(d, c.dst.data(), 4 * n);
          // Heap blocks start on 16-byte boundaries: each row starts smis
          // pixels in and ends with its block.
          auto exact = [](size_t bytes) { return std::unique_ptr<uint8_t[]>(new uint8_t[bytes]); };
          auto src = exact(4 * (smis + n)), under = exact(4 * (smis + n)), clip = exact(4 * n),
               mask = exact(n);
          std::memcpy(src.get() + 4 * smis, c.top.data(), 4 * n);
          std::memcpy(under.get() + 4 * smis, c.under.data(), 4 * n);
          std::memset(clip.get(), 255, 4 * n);
          std::memcpy(mask.get(), c.mask.data(), n);
          const uint8_t* s = src.get() + 4 * smis;
          const uint8_t* u = under.get() + 4 * smis;

          k.blt_dispatch(&c.opacity, d, s, clip.get(), n);
          std::vector<uint8_t> want(c.dst.begin(), c.dst.begin() + 4 * n);
          k.blt_scalar(&c.opacity, want.data(), c.top.data(), clip.get(), n);
          ASSERT_EQ(std::vector<uint8_t>(d, d + 4 * n), want) << n << " " << dmis << " " << smis;
          for (int g = 0; g < 4 * dmis; ++g) ASSERT_EQ(dst.data()[g], kGuard);
          for (int g = 4 * (dmis + n); g < 4 * (n + 8); ++g) ASSERT_EQ(dst.data()[g], kGuard);

          std::memcpy(d, c.dst.data(), 4 * n);
          std::vector<uint8_t> want_b(c.dst.begin(), c.dst.begin() + 4 * n);
          k.blend_scalar(&c.opacity, want_b.data(), c.under.data(), c.top.data(), c.mask.data(), n);
          k.blend_dispatch(&c.opacity, d, u, s, mask.get(), n);
          ASSERT_EQ(std::vector<uint8_t>(d, d + 4 * n), want_b) << n << " " << dmis << " " << smis;
          for (int g = 0; g < 4 * dmis; ++g) ASSERT_EQ(dst.data()[g], kGuard);
          for (int g = 4 * (dmis + n); g < 4 * (n + 8); ++g) ASSERT_EQ(dst.data()[g], kGuard);
        }
      }
    }
    // A null over or source row, or a count of 0 or less, writes nothing.
    Row dst(4);
    std::memset(dst.data(), kGuard, 16);
    const double one = 1.0;
    k.blend_dispatch(&one, dst.data(), nullptr, nullptr, nullptr, 4);
    k.blt_dispatch(&one, dst.data(), nullptr, nullptr, 4);
    k.blt_dispatch(&one, dst.data(), dst.data(), nullptr, -3);
    for (int g = 0; g < 16; ++g) ASSERT_EQ(dst.data()[g], kGuard);
  }
}

// The pair composite keeps every lane within 0..255 and gives the scalar
// alpha for every pair of alphas.
TEST(CompositePixelPair, LanesStayBytesAndAlphaIsTheScalarOne) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int t : {0, 1, 128, 255}) {
        for (int c : {0, 127, 255}) {
          const __m128i top = _mm_setr_epi16(short(t), short(t), short(t), short(a), short(t),
                                             short(255 - t), short(t), short(a));
          const __m128i bottom = _mm_setr_epi16(short(c), short(255 - c), short(c), short(b),
                                                short(c), short(c), short(c), short(b));
          const auto lanes = Lanes(cc::CompositePixelPair(top, bottom));
          const uint8_t tp[4] = {uint8_t(t), uint8_t(t), uint8_t(t), uint8_t(a)};
          const uint8_t bp[4] = {uint8_t(c), uint8_t(255 - c), uint8_t(c), uint8_t(b)};
          uint8_t out[4];
          cc::OverPixel(tp, a, bp, out);
          for (uint16_t v : lanes) ASSERT_LE(v, 255) << a << " " << b << " " << t << " " << c;
          ASSERT_EQ(lanes[3], out[3]) << a << " " << b;
          ASSERT_EQ(lanes[7], out[3]) << a << " " << b;
        }
      }
    }
  }
}


TEST(CompositePixelPair, WorkedCases) {
  using L = std::array<uint16_t, 8>;
  // A transparent top pixel keeps its bottom pixel even when its mate blends.
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(0, 0, 0, 0, 50, 50, 50, 128),
                                         Pair(200, 200, 200, 100, 200, 200, 200, 100)))[3],
            100);
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(0, 0, 0, 0, 50, 50, 50, 128),
                                         Pair(200, 200, 200, 100, 200, 200, 200, 100)))[0],
            200);
  // The bottom share is shifted before it is multiplied: black alpha 1 over
  // white alpha 1 gives alpha 3 and colour 0 (the scalar rule gives 84).
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(0, 0, 0, 1, 0, 0, 0, 1),
                                         Pair(255, 255, 255, 1, 255, 255, 255, 1))),
            (L{0, 0, 0, 3, 0, 0, 0, 3}));
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(255, 255, 255, 128, 255, 255, 255, 128),
                                         Pair(255, 255, 255, 128, 255, 255, 255, 128))),
            (L{254, 254, 254, 192, 254, 254, 254, 192}));
  // Opaque bottoms: an opaque or transparent top pixel gives exactly the
  // scalar result beside a mate that blends.
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(10, 20, 30, 255, 100, 100, 100, 100),
                                         Pair(90, 90, 90, 255, 0, 0, 0, 255))),
            (L{10, 20, 30, 255, 39, 39, 39, 255}));
  EXPECT_EQ(Lanes(cc::CompositePixelPair(Pair(10, 20, 30, 0, 100, 100, 100, 100),
                                         Pair(90, 90, 90, 255, 0, 0, 0, 255))),
            (L{90, 90, 90, 255, 39, 39, 39, 255}));
}

// Mask bytes 255, 0, 128, 0 over opaque pixels: 255, 0, 127, 0 effective
// alphas; the fully selected pixel takes the top colour and the unselected
// ones keep the under colour, exactly.
TEST(VectorRows, AlternatingMaskLeavesUnmaskedPixelsExactly) {
  const Kernels k = KernelsFor(SYNTH_FOURCC_NORM);
  Row over(4), under(4), dst(4);
  for (int i = 0; i < 4; ++i) {
    over.px(i)[0] = 250, over.px(i)[1] = 10, over.px(i)[2] = 128, over.px(i)[3] = 255;
    under.px(i)[0] = 40, under.px(i)[1] = 200, under.px(i)[2] = 1, under.px(i)[3] = 255;
  }
  std::memcpy(dst.data(), under.data(), 16);
  const uint8_t mask[4] = {255, 0, 128, 0};
  const double one = 1.0;
  k.blend_aligned(&one, dst.data(), under.data(), over.data(), mask, 4);
  for (int i = 0; i < 4; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      const int want = i % 2   ? under.px(i)[ch]
                       : i == 0 ? over.px(i)[ch]
                                : (over.px(i)[ch] * 127 + under.px(i)[ch] * 128) >> 8;
      EXPECT_EQ(dst.px(i)[ch], want) << i << " " << ch;
    }
    EXPECT_EQ(dst.px(i)[3], 255);
  }
  // A clip row of 255, 255, 0, 0 leaves pixels 2 and 3 exactly as they were.
  for (SynthFourCC code : ref::kModes) {
    if (code == SYNTH_FOURCC_AMSK) continue;
    const Kernels km = KernelsFor(code);
    Row clip(4), d(4);
    for (int i = 0; i < 4; ++i) clip.px(i)[3] = i < 2 ? 255 : 0;
    std::memcpy(d.data(), under.data(), 16);
    km.blt_aligned(&one, d.data(), over.data(), clip.data(), 4);
    EXPECT_EQ(0, std::memcmp(d.px(2), under.px(2), 8)) << ref::Name(code);
  }
}
