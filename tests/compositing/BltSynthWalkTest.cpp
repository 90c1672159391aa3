// LayerSynthesizerMG::BltSynth onto tiled and plain destinations: block
// phases, clip images, negative starts, absent blocks, checked pixel by pixel
// against the scalar rule applied one pixel at a time.
#include <gtest/gtest.h>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "TiledFixture.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/LogCapture.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

// One call of BltSynth: the first six numbers are the block phases handed to tiled::Make, the rest
// the start in each image and the one size they share. Starts may be negative and the size may run
// past an image, so the pixels really touched are those where all the images overlap.
struct BltCase {
  const char* name;
  int dst_px, dst_py, src_px, src_py, clip_px, clip_py;
  int dx, dy, sx, sy, cx, cy, w, h;
};

// The rows mix clipping with different block grids. In the last one 50 columns remain of the
// destination (300 - 250), 90 of the source and 120 of the clip, so the destination decides the
// width. In the third the source passes from one block to the next at column 128, which is
// destination column 18, inside a destination block.
const BltCase kCases[] = {
    {"same phase", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 250},
    {"three phases", 5, 100, 120, 7, 64, 33, 3, 4, 10, 2, 1, 9, 400, 400},
    {"source at column 120, 20 wide", 0, 0, 120, 0, 0, 0, 10, 0, 0, 0, 0, 0, 20, 200},
    {"negative clip start", 33, 0, 0, 77, 90, 90, 0, 0, 0, 0, -10, -3, 300, 300},
    {"negative source start", 0, 0, 50, 50, 7, 7, 0, 0, -5, -140, 0, 0, 300, 300},
    {"negative destination start", 100, 0, 0, 0, 0, 100, -130, -1, 0, 0, 0, 0, 400, 400},
    {"past every far edge", 64, 64, 64, 0, 0, 64, 250, 10, 200, 5, 190, 0, 1000, 1000},
};

struct Images {
  IplImageExt dst, src, clip;
};

// The three sizes differ, so each image can be the one that limits the rectangle. The generator is
// passed by reference and moves on with each fill, so reordering the fills changes the data of
// every later case.
Images MakeImages(const BltCase& c, std::mt19937& rng, bool opaque_dst) {
  Images im{tiled::Make(300, 280, 4, c.dst_px, c.dst_py), tiled::Make(290, 300, 4, c.src_px, c.src_py),
            tiled::Make(310, 270, 4, c.clip_px, c.clip_py)};
  tiled::Fill(im.dst, rng, tiled::Checker(1), opaque_dst);
  tiled::Fill(im.src, rng, tiled::Checker(2));
  tiled::Fill(im.clip, rng, tiled::Checker(3));
  return im;
}

// Applies the scalar row function to one pixel at a time, in place. The caller passes in the
// destination's pixels and blocks as they were before the call under test; pixels that are skipped
// keep those values.
void Expected(const BltCase& c, SynthFourCC code, bool with_clip, double opacity, const Images& im,
              std::vector<uint32_t>* pixels, std::set<std::pair<int, int>>* blocks) {
  const auto& k = RowsAt(code, SimdLevel::kScalar);
  for (int j = 0; j < c.h; ++j) {
    for (int i = 0; i < c.w; ++i) {
      const int x = c.dx + i, y = c.dy + j, sx = c.sx + i, sy = c.sy + j, cx = c.cx + i,
                cy = c.cy + j;
      if (!tiled::Inside(im.dst, x, y) || !tiled::Inside(im.src, sx, sy)) continue;
      uint32_t clip = 0;
      if (with_clip) {
        // A pixel beyond the clip or in an absent clip block is left out entirely. A zero pixel in
        // a clip block that exists goes on instead, and still makes a destination block appear.
        if (!tiled::Inside(im.clip, cx, cy) || !tiled::HasBlock(im.clip, cx, cy)) continue;
        clip = tiled::Pixel(im.clip, cx, cy);
      }
      // Where the source has no block nothing is drawn and no block appears.
      if (!tiled::HasBlock(im.src, sx, sy)) continue;
      // The block is recorded before any pixel value is looked at, so a source block of fully
      // transparent pixels still counts.
      blocks->insert(tiled::BlockOf(im.dst, x, y));
      const uint32_t t = tiled::Pixel(im.src, sx, sy);
      // The dense image is row by row at the destination's full width: with a width of 300, pixel
      // (5, 2) is word 605.
      uint32_t& d = (*pixels)[size_t(y) * im.dst.GetWidth() + x];
      // A null clip means no clip at all, which is not the same as a clip pixel of value 0, hence
      // the choice by with_clip and not by the value.
      k.blt(Level(opacity), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<const uint8_t*>(&t),
            with_clip ? reinterpret_cast<const uint8_t*>(&clip) : nullptr, 1);
    }
  }
}

}  // namespace

TEST(BltSynthWalk, TiledDestinationMatchesThePixelRule) {
  AtLevel scalar(SimdLevel::kScalar);
  std::mt19937 rng(11);
  for (const BltCase& c : kCases) {
    for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_AMSK}) {
      for (bool with_clip : {false, true}) {
        Images im = MakeImages(c, rng, false);
        // Both snapshots have to be taken before BltSynth, which writes into im.dst.
        std::vector<uint32_t> want = tiled::Dense(im.dst);
        std::set<std::pair<int, int>> blocks = tiled::Blocks(im.dst);
        Expected(c, code, with_clip, 0.8, im, &want, &blocks);
        LayerSynthesizerMG::BltSynth(code, 0.8, &im.dst, c.dx, c.dy, c.w, c.h, &im.src, c.sx, c.sy,
                                     with_clip ? &im.clip : nullptr, c.cx, c.cy);
        SCOPED_TRACE(testing::Message() << c.name << " " << ref::Name(code) << " clip=" << with_clip);
        ASSERT_EQ(tiled::FirstDifference(tiled::Dense(im.dst), want, im.dst.GetWidth()), "");
        // The pixels alone would not show a block that was created needlessly, so the set of
        // blocks is compared too.
        ASSERT_EQ(tiled::Blocks(im.dst), blocks);
      }
    }
  }
}

// At every level the walk stores the bytes of the pixel rule, onto opaque and
// partly transparent destinations alike.
TEST(BltSynthWalk, EveryLevelGivesThePixelRule) {
  std::mt19937 rng(12);
  int n = 0;
  for (SynthFourCC code : ref::kModes) {
    // The list is built once per mode, so n grows by one per mode: each mode runs the three-phase
    // case and one that rotates through the table. The first mode takes kCases[0], the second
    // kCases[1], and after the last row it starts again.
    for (const BltCase& c : {kCases[1], kCases[n++ % std::size(kCases)]}) {
      for (SimdLevel simd : Levels()) {
        AtLevel at(simd);
        // n has already been raised here, so the first mode gets a partly transparent destination
        // (n is 1), the second an opaque one (n is 2), and so on in turn. The images are made anew
        // for each level because the call overwrites the destination.
        Images im = MakeImages(c, rng, n % 2 == 0);
        std::vector<uint32_t> want = tiled::Dense(im.dst);
        std::set<std::pair<int, int>> blocks = tiled::Blocks(im.dst);
        Expected(c, code, true, 0.9, im, &want, &blocks);
        LayerSynthesizerMG::BltSynth(code, 0.9, &im.dst, c.dx, c.dy, c.w, c.h, &im.src, c.sx, c.sy,
                                     &im.clip, c.cx, c.cy);
        ASSERT_EQ(tiled::FirstDifference(tiled::Dense(im.dst), want, im.dst.GetWidth()), "")
            << c.name << " " << ref::Name(code) << " " << cx::compositing::SimdLevelName(simd);
      }
    }
  }
}

// A cv::Mat destination has no blocks, so only the bounds and the source's blocks limit the area.
// This overload is called without a clip, and the clip fields of the case stay unused.
TEST(BltSynthWalk, PlainDestinationMatchesThePixelRule) {
  AtLevel scalar(SimdLevel::kScalar);
  std::mt19937 rng(13);
  for (const BltCase& c : kCases) {
    Images im = MakeImages(c, rng, false);
    cv::Mat plain(280, 300, CV_8UC4);
    for (int y = 0; y < plain.rows; ++y)
      for (int x = 0; x < plain.cols; ++x) plain.at<int32_t>(y, x) = static_cast<int32_t>(rng());
    // Captures plain by reference, so the call before BltSynth gives the starting pixels and the
    // call after it the result.
    auto words = [&] {
      std::vector<uint32_t> out(size_t(plain.rows) * plain.cols);
      std::memcpy(out.data(), plain.data, out.size() * 4);  // continuous
      return out;
    };
    std::vector<uint32_t> want = words();
    const auto& k = RowsAt(SYNTH_FOURCC_SCRN, SimdLevel::kScalar);
    const double op = 0.6;
    for (int j = 0; j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        const int x = c.dx + i, y = c.dy + j, sx = c.sx + i, sy = c.sy + j;
        if (x < 0 || y < 0 || x >= plain.cols || y >= plain.rows) continue;
        if (!tiled::Inside(im.src, sx, sy) || !tiled::HasBlock(im.src, sx, sy)) continue;
        const uint32_t t = tiled::Pixel(im.src, sx, sy);
        k.blt(Level(op), reinterpret_cast<uint8_t*>(&want[size_t(y) * plain.cols + x]),
              reinterpret_cast<const uint8_t*>(&t), nullptr, 1);
      }
    }
    // Runs only after want is complete, since want began as a copy of the same pixels.
    LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_SCRN, op, &plain, c.dx, c.dy, c.w, c.h, &im.src, c.sx,
                                 c.sy);
    ASSERT_EQ(tiled::FirstDifference(words(), want, plain.cols), "") << c.name;
  }
}

// Blocks appear in the destination only where both the clip image and the
// source have one: a canvas-sized destination stays as small as what is
// composed into it.
TEST(BltSynthWalk, ClipAndSourceBlocksChooseTheArea) {
  IplImageExt dst = tiled::Make(300, 300, 4, 0, 0), src = dst, clip = dst;
  clip.SetPixel(200, 10, tskPixel32(0, 0, 0, 255));  // clip block (1, 0) only
  src.SetPixel(5, 5, tskPixel32(255, 255, 255, 255));  // source block (0, 0) only
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 300, 300, &src, 0, 0, &clip, 0, 0);
  // The clip's block covers columns from 128 on and the source's block the columns before it, so
  // no pixel has both.
  EXPECT_EQ(dst.GetBlockCount(), 0u);

  // A clip alpha of 255 keeps an opaque source opaque.
  src.SetPixel(200, 10, tskPixel32(255, 255, 255, 255));
  IplImageExt d2 = tiled::Make(300, 300, 4, 0, 0);
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &d2, 0, 0, 300, 300, &src, 0, 0, &clip, 0, 0);
  EXPECT_EQ(tiled::Pixel(d2, 200, 10), tskPixel32(255, 255, 255, 255).value);
  // The source also has block (0, 0), but the clip has none there, so only (1, 0) appears.
  EXPECT_EQ(tiled::Blocks(d2), (std::set<std::pair<int, int>>{{1, 0}}));

  // Without a clip: the source's blocks, shifted onto the destination's grid.
  IplImageExt d3 = tiled::Make(300, 300, 4, 0, 0);
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &d3, 0, 0, 300, 300, &src, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(tiled::Blocks(d3), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
  IplImageExt d4 = tiled::Make(300, 300, 4, 0, 0);
  // Source columns 0 to 127 land on 100 to 227, in destination blocks 0 and 1; columns 128 to 199
  // land on 228 to 299, in blocks 1 and 2. Two source blocks therefore give three destination
  // blocks.
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &d4, 100, 0, 200, 300, &src, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(tiled::Blocks(d4), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(tiled::Pixel(d4, 105, 5), tskPixel32(255, 255, 255, 255).value);

  // Without a source nothing is drawn and no block appears.
  IplImageExt d5 = tiled::Make(300, 300, 4, 0, 0);
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &d5, 10, 10, 130, 20, nullptr, 0, 0, nullptr,
                               0, 0);
  EXPECT_EQ(d5.GetBlockCount(), 0u);
}

// A code that is no layer mode (a Photoshop mode kept from a file, a mask
// code, garbage) composes as "norm", without a log record per call.
TEST(BltSynthWalk, UnknownCodesComposeAsNormalSilently) {
  IplImageExt src = tiled::Make(300, 300, 4, 0, 0);
  // The two pixels lie in different blocks; only this first one falls within the 10 by 10 plain
  // destination used below.
  src.SetPixel(1, 1, tskPixel32(10, 20, 30, 200));
  src.SetPixel(150, 2, tskPixel32(200, 100, 50, 255));
  const cv::Mat under(10, 10, CV_8UC4, cv::Scalar(7, 90, 160, 255));
  IplImageExt want_tiled = tiled::Make(300, 300, 4, 0, 0);
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 0.75, &want_tiled, 0, 0, 300, 300, &src, 0, 0, nullptr, 0, 0);
  cv::Mat want_plain = under.clone();
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 0.75, &want_plain, 0, 0, 10, 10, &src, 0, 0);
  OutputError::Init("cxtest", testing::TempDir().c_str(), LOG_LEVEL_0);
  {
    LogCapture log;
    for (SynthFourCC code : {MakeSynthFourCC("lddg"), SYNTH_FOURCC_SUBA, SYNTH_FOURCC_ADD, 0u}) {
      SCOPED_TRACE(code);
      IplImageExt dst = tiled::Make(300, 300, 4, 0, 0);
      LayerSynthesizerMG::BltSynth(code, 0.75, &dst, 0, 0, 300, 300, &src, 0, 0, nullptr, 0, 0);
      EXPECT_EQ(tiled::Pixel(dst, 1, 1), tiled::Pixel(want_tiled, 1, 1));
      EXPECT_EQ(tiled::Pixel(dst, 150, 2), tiled::Pixel(want_tiled, 150, 2));
      EXPECT_EQ(tiled::Blocks(dst), tiled::Blocks(want_tiled));
      cv::Mat plain = under.clone();
      LayerSynthesizerMG::BltSynth(code, 0.75, &plain, 0, 0, 10, 10, &src, 0, 0);
      // The infinity norm is the largest difference of any channel, so 0 means that the images are
      // equal.
      EXPECT_EQ(cv::norm(plain, want_plain, cv::NORM_INF), 0.0);
    }
    EXPECT_EQ(log.Count(LOG_LEVEL_2), 0u);
    cv::Mat grey(10, 10, CV_8UC1);
    LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &grey, 0, 0, 10, 10, &src, 0, 0);
    // The same capture counted 0 just above, so this one record comes from the single-channel
    // destination, which is reported where an unknown code is not.
    EXPECT_EQ(log.Count(LOG_LEVEL_2), 1u);
  }
  OutputError::End();
}
