// Composition through an alpha-mask layer: the one-pass rows and the walks of
// BltSynthMasked give, at every instruction-set level, the bytes of the
// layer's own composition row through a gate that holds the mask values
// (MaskValue, times the clip alpha where there is a clip), and the
// destination gains blocks exactly over the 128 x 128 tiles (counted from the
// clipped rectangle's start) that the gate opens anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "TiledFixture.h"
#include "compositing/MaskedComposition.h"
#include "compositing/MaskedRows.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

// Mask pixels: 0 random colours and alphas, 1 opaque random colours,
// 2 transparent, 3 opaque white (the mask lets everything through).
void FillMask(uint8_t* p, int n, std::mt19937& rng, int kind) {
  FillRandom(p, n, rng, kind == 0 ? 0 : kind == 2 ? 2 : 1);
  if (kind == 3) std::memset(p, 255, 4 * static_cast<size_t>(n));
}

// The gate row the composition used before the one-pass rows: the mask values
// in the alpha bytes.
std::vector<uint8_t> GateOf(const uint8_t* mask, int n, int mask_level) {
  std::vector<uint8_t> gate(4 * static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) gate[4 * i + cc::kA] = static_cast<uint8_t>(cc::MaskValue(mask + 4 * i, mask_level));
  return gate;
}

}  // namespace

// Every mode, length, start, opacity and kind of mask, source and destination
// pixels: the scalar row through the gate's bytes; nothing written outside
// the row, nothing read past it (the rows end where their heap blocks end).
TEST(MaskedRows, EveryLevelGivesTheGatedRowsBytes) {
  std::mt19937 rng(23);
  constexpr uint8_t kGuard = 0x5A;
  for (SynthFourCC code : ref::kModes) {
    const BltRowFn gated = RowsAt(code, SimdLevel::kScalar).blt;
    for (int n = 0; n <= 140; n += (n < 20 ? 1 : 17)) {
      for (int start = 0; start < 8; start += 3) {
        auto exact = [](size_t bytes) { return std::unique_ptr<uint8_t[]>(new uint8_t[bytes + 1]); };
        auto src = exact(4 * (start + n)), mask = exact(4 * (start + n)), dst0 = exact(4 * n);
        const int kinds = static_cast<int>(rng() % 4);
        const int src_kind = kinds == 3 ? 1 : static_cast<int>(rng() % 2);  // white masks over opaque sources too
        FillRandom(src.get() + 4 * start, n, rng, src_kind);
        FillMask(mask.get() + 4 * start, n, rng, kinds);
        FillRandom(dst0.get(), n, rng, static_cast<int>(rng() % 3));
        const uint8_t* s = src.get() + 4 * start;
        const uint8_t* m = mask.get() + 4 * start;
        const int level = Level(rng() % 2 ? 1.0 : 0.7), mask_level = Level(rng() % 2 ? 1.0 : 0.4);

        std::vector<uint8_t> want(dst0.get(), dst0.get() + 4 * n);
        const std::vector<uint8_t> gate = GateOf(m, n, mask_level);
        gated(level, want.data(), s, gate.data(), n);
        for (SimdLevel simd : Levels()) {
          Row dst(n + 16);
          uint8_t* d = dst.px(start);
          std::memset(dst.data(), kGuard, 4 * (n + 16));
          std::memcpy(d, dst0.get(), 4 * n);
          cc::FindMaskedBltRow(code, simd)(level, mask_level, d, s, m, n);
          ASSERT_EQ(std::vector<uint8_t>(d, d + 4 * n), want)
              << ref::Name(code) << " " << cc::SimdLevelName(simd) << " n=" << n << " start=" << start
              << " mask kind " << kinds << " levels " << level << "/" << mask_level;
          for (int g = 0; g < 4 * start; ++g) ASSERT_EQ(dst.data()[g], kGuard);
          for (int g = 4 * (start + n); g < 4 * (n + 16); ++g) ASSERT_EQ(dst.data()[g], kGuard);
        }
      }
    }
  }
  EXPECT_EQ(cc::FindMaskedBltRow(SYNTH_FOURCC_ADD), nullptr);  // a mask code is no layer mode
}

namespace {

struct MaskedCase {
  const char* name;
  int dst_px, dst_py, src_px, src_py, mask_px, mask_py, clip_px, clip_py;
  int dx, dy, sx, sy, mx, my, cx, cy, w, h;
};

const MaskedCase kCases[] = {
    {"on the block grid", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300, 280},
    {"four phases", 5, 100, 120, 7, 64, 33, 90, 90, 3, 4, 10, 2, 1, 9, 6, 0, 260, 250},
    {"a column across a block edge", 0, 0, 120, 0, 17, 3, 0, 0, 10, 0, 0, 0, 115, 20, 0, 0, 21, 200},
    {"negative mask start", 33, 0, 0, 77, 100, 5, 7, 7, 0, 0, 20, 10, -10, -3, 0, 0, 300, 300},
    {"past the far edges", 64, 64, 64, 0, 0, 64, 0, 0, 150, 10, 100, 5, 90, 0, 120, 3, 1000, 1000},
};

struct Images {
  IplImageExt dst, src, mask, clip;
};

// Blocks absent in each image by its own pattern (on the block grid the mask
// lacks one where the destination does too: a closed tile over absent
// destination blocks); one mask block present but wholly transparent; the
// destination's blocks opaque or with any alpha.
Images MakeImages(const MaskedCase& c, std::mt19937& rng, bool opaque_dst) {
  Images im{tiled::Make(300, 280, 4, c.dst_px, c.dst_py), tiled::Make(290, 300, 4, c.src_px, c.src_py),
            tiled::Make(280, 290, 4, c.mask_px, c.mask_py), tiled::Make(310, 270, 4, c.clip_px, c.clip_py)};
  tiled::Fill(im.dst, rng, tiled::Checker(1), opaque_dst);
  tiled::Fill(im.src, rng, tiled::Checker(2));
  tiled::Fill(im.mask, rng, [](int bx, int by) { return (bx + 2 * by) % 3 != 2; });
  tiled::Fill(im.clip, rng, tiled::Checker(3));
  if (cv::Mat* closed = im.mask.GetBlockImgFromPos(200, 200)) closed->setTo(cv::Scalar::all(0));
  return im;
}

struct Clipped {
  int dx, dy, sx, sy, mx, my, cx, cy, w, h;
};

// The rectangle as the composition cuts it: every start moves up by the most
// negative one (the clip's start follows), the size is cut to the
// destination, the source and the mask.
bool Clip(const MaskedCase& c, const Images& im, Clipped* r) {
  const int lx = std::min({0, c.dx, c.sx, c.mx}), ly = std::min({0, c.dy, c.sy, c.my});
  *r = {c.dx - lx, c.dy - ly, c.sx - lx, c.sy - ly, c.mx - lx, c.my - ly, c.cx - lx, c.cy - ly, c.w + lx, c.h + ly};
  r->w = std::min({r->w, im.dst.GetWidth() - r->dx, im.src.GetWidth() - r->sx, im.mask.GetWidth() - r->mx});
  r->h = std::min({r->h, im.dst.GetHeight() - r->dy, im.src.GetHeight() - r->sy, im.mask.GetHeight() - r->my});
  return r->w > 0 && r->h > 0;
}

uint32_t PixelOrZero(const IplImageExt& img, int x, int y) {
  return tiled::Inside(img, x, y) && tiled::HasBlock(img, x, y) ? tiled::Pixel(img, x, y) : 0;
}

// The composition before the one-pass rows, one pixel at a time: per tile, the
// gate; where it opens anything, the layer's scalar row through the gate and
// the destination blocks under the source's blocks.
void Expected(const MaskedCase& c, SynthFourCC code, const Images& im, bool with_clip, double opacity,
              double mask_opacity, std::vector<uint32_t>* pixels, std::set<std::pair<int, int>>* blocks) {
  Clipped r;
  if (!Clip(c, im, &r)) return;
  const BltRowFn row = RowsAt(code, SimdLevel::kScalar).blt;
  for (int ty = 0; ty < r.h; ty += 128) {
    for (int tx = 0; tx < r.w; tx += 128) {
      const int tw = std::min(128, r.w - tx), th = std::min(128, r.h - ty);
      std::vector<uint32_t> gate(static_cast<size_t>(tw) * th);
      bool open = false;
      for (int j = 0; j < th; ++j) {
        for (int i = 0; i < tw; ++i) {
          const uint32_t m = PixelOrZero(im.mask, r.mx + tx + i, r.my + ty + j);
          int g = cc::MaskValue(reinterpret_cast<const uint8_t*>(&m), Level(mask_opacity));
          if (with_clip) g = cc::Div255(g * (PixelOrZero(im.clip, r.cx + tx + i, r.cy + ty + j) >> 24));
          gate[size_t(j) * tw + i] = static_cast<uint32_t>(g) << 24;
          open = open || g != 0;
        }
      }
      if (!open) continue;
      for (int j = 0; j < th; ++j) {
        for (int i = 0; i < tw; ++i) {
          const int x = r.dx + tx + i, y = r.dy + ty + j, sx = r.sx + tx + i, sy = r.sy + ty + j;
          // The destination gains blocks only where the source has some
          // (and, laid through the masked rows, the mask too).
          if (!tiled::HasBlock(im.src, sx, sy)) continue;
          if (with_clip || tiled::HasBlock(im.mask, r.mx + tx + i, r.my + ty + j)) {
            blocks->insert(tiled::BlockOf(im.dst, x, y));
          }
          const uint32_t t = tiled::Pixel(im.src, sx, sy);
          row(Level(opacity), reinterpret_cast<uint8_t*>(&(*pixels)[size_t(y) * im.dst.GetWidth() + x]),
              reinterpret_cast<const uint8_t*>(&t),
              reinterpret_cast<const uint8_t*>(&gate[size_t(j) * tw + i]), 1);
        }
      }
    }
  }
}

}  // namespace

TEST(MaskedComposition, TiledDestinationAtEveryLevel) {
  std::mt19937 rng(29);
  int n = 0;
  for (const MaskedCase& c : kCases) {
    for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_DIFF}) {
      for (bool with_clip : {false, true}) {
        for (auto [op, mask_op] : {std::pair{1.0, 1.0}, std::pair{0.7, 0.4}}) {
          const Images pristine = MakeImages(c, rng, ++n % 2 == 0);
          std::vector<uint32_t> want = tiled::Dense(pristine.dst);
          std::set<std::pair<int, int>> blocks = tiled::Blocks(pristine.dst);
          Expected(c, code, pristine, with_clip, op, mask_op, &want, &blocks);
          for (SimdLevel simd : Levels()) {
            AtLevel at(simd);
            IplImageExt dst = pristine.dst;
            cc::BltSynthMasked(code, op, &dst, c.dx, c.dy, c.w, c.h, &pristine.src, c.sx, c.sy,
                               with_clip ? &pristine.clip : nullptr, c.cx, c.cy,
                               {&pristine.mask, c.mx, c.my, mask_op});
            SCOPED_TRACE(testing::Message() << c.name << " " << ref::Name(code) << " clip=" << with_clip
                                            << " opacity " << op << "/" << mask_op << " "
                                            << cc::SimdLevelName(simd));
            ASSERT_EQ(tiled::FirstDifference(tiled::Dense(dst), want, dst.GetWidth()), "");
            ASSERT_EQ(tiled::Blocks(dst), blocks);
          }
        }
      }
    }
  }
}

TEST(MaskedComposition, PlainDestinationAtEveryLevel) {
  std::mt19937 rng(31);
  for (const MaskedCase& c : kCases) {
    for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_SCRN}) {
      const Images im = MakeImages(c, rng, false);
      cv::Mat pristine(280, 300, CV_8UC4);
      cv::randu(pristine, 0, 256);
      // The plain destination stands where the tiled one would: a tiled
      // destination whose every block exists takes the same pixels.
      IplImageExt dense = tiled::Make(300, 280, 4, 0, 0);
      for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 300; ++x) {
          TskPixel32 p;
          p.value = pristine.at<uint32_t>(y, x);
          dense.SetPixel(x, y, p);
        }
      }
      std::vector<uint32_t> want = tiled::Dense(dense);
      std::set<std::pair<int, int>> unused;
      Expected(c, code, Images{std::move(dense), im.src, im.mask, {}}, false, 0.8, 0.6, &want, &unused);
      for (SimdLevel simd : Levels()) {
        AtLevel at(simd);
        cv::Mat dst = pristine.clone();
        cc::BltSynthMasked(code, 0.8, &dst, c.dx, c.dy, c.w, c.h, &im.src, c.sx, c.sy,
                           {&im.mask, c.mx, c.my, 0.6});
        const std::vector<uint32_t> got(dst.ptr<uint32_t>(), dst.ptr<uint32_t>() + 300 * 280);
        ASSERT_EQ(tiled::FirstDifference(got, want, 300), "")
            << c.name << " " << ref::Name(code) << " " << cc::SimdLevelName(simd);
      }
    }
  }
}

// Onto an empty destination: a tile whose mask is painted but black (every
// mask value 0) stays without blocks; a tile with one open mask pixel gains
// its block, and only that pixel shows the source.
TEST(MaskedComposition, PaintedButClosedMaskCreatesNoBlocks) {
  IplImageExt src = tiled::Make(256, 128, 4, 0, 0), mask = src;
  src.RectFillColor(0, 0, 256, 128, tskPixel32(10, 20, 30, 255));
  mask.RectFillColor(0, 0, 256, 128, tskPixel32(0, 0, 0, 255));
  mask.SetPixel(200, 5, tskPixel32(255, 255, 255, 255));
  for (SimdLevel simd : Levels()) {
    AtLevel at(simd);
    IplImageExt dst = tiled::Make(256, 128, 4, 0, 0);
    cc::BltSynthMasked(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 256, 128, &src, 0, 0, nullptr, 0, 0,
                       {&mask, 0, 0, 1.0});
    EXPECT_EQ(tiled::Blocks(dst), (std::set<std::pair<int, int>>{{1, 0}})) << cc::SimdLevelName(simd);
    EXPECT_EQ(tiled::Pixel(dst, 200, 5), tskPixel32(10, 20, 30, 255).value);
    EXPECT_EQ(tiled::Pixel(dst, 201, 5), 0u);
  }
}
