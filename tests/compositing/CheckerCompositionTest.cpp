// A layer laid over the checkerboard in one pass: the same bytes as the
// checkerboard drawn first and the layer laid over it at the scalar level,
// at every instruction-set level, for odd widths, every phase of the pattern
// against the rectangle and the blocks, absent blocks, rectangles that leave
// the destination or the layer, opacities below 1 and other modes. The same
// over an opaque layer image: the base laid first, then the layer.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <random>

#include "RowKernels.h"
#include "TiledFixture.h"
#include "canvex/LayerSynthesizerMG.h"
#include "compositing/CheckerComposition.h"
#include "tesselkit/TskRaster.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

// The pattern repeats every 10 pixels, two cells of 5. That does not divide the block width of
// 128, so the cells fall differently against successive blocks.
const CheckerPattern kPattern{tskPixel32(255, 255, 255, 255), tskPixel32(100, 100, 100, 255), 5};

// What the canvas drew before: the pattern, then the layer over it (scalar rows).
cv::Mat TwoPasses(const cv::Mat& start, unsigned int code, double opacity, int dx, int dy, int w, int h,
                  const IplImageExt& src, int sx, int sy, const CheckerPattern& p) {
  // Holds the scalar level for both passes. The tests call this function before they set the level
  // to be checked.
  AtLevel scalar(SimdLevel::kScalar);
  cv::Mat out = start.clone();
  // The right and bottom edges are exclusive: dx 3 with w 203 gives a right edge of 206.
  const RECT r{dx, dy, dx + w, dy + h};
  CheckerImageRect(&out, p.c1, p.c2, p.cell, &r);
  LayerSynthesizerMG::BltSynth(code, opacity, &out, dx, dy, w, h, &src, sx, sy);
  return out;
}

// Alpha is random as well, so a pixel that is wrongly written, or left out, is likely to show up
// in the comparison.
cv::Mat RandomImage(int w, int h, std::mt19937& rng) {
  cv::Mat m(h, w, CV_8UC4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 4 * w; ++x) m.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(rng());
  }
  return m;
}

// Where two images first differ, or empty.
std::string Difference(const cv::Mat& got, const cv::Mat& want) {
  // The bounds come from the first image only, so both must have the same size.
  for (int y = 0; y < got.rows; ++y) {
    for (int x = 0; x < got.cols; ++x) {
      if (got.at<cv::Vec4b>(y, x) != want.at<cv::Vec4b>(y, x)) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

// A single rectangle size serves the destination and the layer. The destination is a plain image,
// so only the layer has a block phase.
struct Case {
  const char* name;
  int src_px, src_py;    // the layer's block phase
  int dx, dy, sx, sy, w, h;
  unsigned int code;
  double opacity;
};

// The pattern covers the whole rectangle within the destination, also where the layer has nothing.
// In the row past both far edges, 60 destination columns remain (310 - 250) but only 50 of the
// layer (290 - 240), so the last 10 show the bare pattern. The row that misses the layer is
// pattern throughout, and the one of zero width must succeed without changing a pixel.
const Case kCases[] = {
    {"same grid, whole layer", 0, 0, 0, 0, 0, 0, 300, 260, SYNTH_FOURCC_NORM, 1.0},
    {"odd width and start, other grid", 37, 101, 3, 7, 11, 2, 203, 131, SYNTH_FOURCC_NORM, 1.0},
    {"opacity below 1", 64, 5, 1, 2, 0, 0, 257, 199, SYNTH_FOURCC_NORM, 0.4},
    {"multiply at an opacity", 0, 90, 9, 4, 5, 6, 129, 77, SYNTH_FOURCC_MUL, 0.7},
    {"soft light", 12, 0, 2, 0, 0, 3, 61, 45, SYNTH_FOURCC_SLIT, 1.0},
    {"a code the rows do not know", 0, 0, 6, 6, 6, 6, 99, 33, 0x41424344u, 1.0},
    {"starts before the destination", 3, 3, -7, -12, 0, 0, 150, 140, SYNTH_FOURCC_NORM, 1.0},
    {"starts before the layer", 70, 20, 20, 30, -9, -131, 200, 230, SYNTH_FOURCC_NORM, 1.0},
    {"runs past both far edges", 0, 0, 250, 200, 240, 150, 400, 400, SYNTH_FOURCC_NORM, 1.0},
    {"misses the layer", 0, 0, 10, 10, 500, 10, 40, 40, SYNTH_FOURCC_NORM, 1.0},
    {"one pixel", 5, 5, 17, 23, 4, 4, 1, 1, SYNTH_FOURCC_NORM, 1.0},
    {"nothing", 0, 0, 5, 5, 0, 0, 0, 10, SYNTH_FOURCC_NORM, 1.0},
};

TEST(CheckerComposition, OnePassGivesThePatternThenTheLayerAtEveryLevel) {
  for (const Case& c : kCases) {
    // Seeding inside the loop gives each case the same data wherever it stands in the table, so
    // rows can be added or moved freely.
    std::mt19937 rng(7);
    IplImageExt src = tiled::Make(290, 270, 4, c.src_px, c.src_py);
    tiled::Fill(src, rng, tiled::Checker(2));  // some blocks absent
    const cv::Mat start = RandomImage(310, 280, rng);
    // Made once at the scalar level and then compared with every level, so the levels must also
    // agree with one another.
    const cv::Mat want = TwoPasses(start, c.code, c.opacity, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, kPattern);
    for (SimdLevel level : Levels()) {
      AtLevel at(level);
      // Each level starts from a new copy; pixels outside the rectangle must still equal start
      // afterwards.
      cv::Mat got = start.clone();
      // The result is asserted first: a refusal leaves the image as it was, and the comparison
      // below would then report a misleading pixel difference.
      ASSERT_TRUE(cc::BltSynthOverChecker(c.code, c.opacity, &got, c.dx, c.dy, c.w, c.h, &src, c.sx, c.sy,
                                          kPattern));
      EXPECT_EQ(Difference(got, want), "") << c.name << " at " << cc::SimdLevelName(level);
    }
  }
}

// Every phase of the pattern against the rectangle's start and the layer's
// grid, with cells of other sizes and the two colours the other way round.
TEST(CheckerComposition, EveryPatternPhase) {
  std::mt19937 rng(11);
  IplImageExt src = tiled::Make(160, 150, 4, 120, 3);
  // Block (1, 0) is left out, so bare pattern and layer meet within the rectangle.
  tiled::Fill(src, rng, [](int bx, int by) { return bx != 1 || by != 0; });
  const cv::Mat start = RandomImage(170, 160, rng);
  // One after the other, as a thread meets them: the same cell in other colours too.
  for (const CheckerPattern& p : {kPattern, CheckerPattern{kPattern.c2, kPattern.c1, 5}, CheckerPattern{kPattern.c2, kPattern.c1, 3},
                                  CheckerPattern{tskPixel32(1, 2, 3, 255), tskPixel32(200, 150, 100, 255), 16}}) {
    // Two cells make one full period, so these starts meet every horizontal offset of the pattern.
    for (int phase = 0; phase < 2 * p.cell; ++phase) {
      // The far edges stay at column 150 and row 140 while the start moves. With a cell of 5,
      // phase 4 gives dy = 12 % 10 = 2, w = 146 and h = 138. Read from (1, 2), the rectangle never
      // leaves the 160 by 150 layer, so clipping plays no part here.
      const int dx = phase, dy = (phase * 3) % (2 * p.cell), w = 150 - phase, h = 140 - dy;
      const cv::Mat want = TwoPasses(start, SYNTH_FOURCC_NORM, 1.0, dx, dy, w, h, src, 1, 2, p);
      for (SimdLevel level : Levels()) {
        AtLevel at(level);
        cv::Mat got = start.clone();
        ASSERT_TRUE(cc::BltSynthOverChecker(SYNTH_FOURCC_NORM, 1.0, &got, dx, dy, w, h, &src, 1, 2, p));
        EXPECT_EQ(Difference(got, want), "") << "cell " << p.cell << ", phase " << phase << " at "
                                             << cc::SimdLevelName(level);
      }
    }
  }
}

// A false return is a promise that the destination is untouched, so a caller can still draw in two
// passes. The refusals are, in order, a mask code, no layer, a single-channel layer, a cell of 0
// and a destination of three channels.
TEST(CheckerComposition, RefusesWhatItDoesNotLayAndWritesNothing) {
  std::mt19937 rng(3);
  IplImageExt src = tiled::Make(64, 64, 4, 0, 0);
  tiled::Fill(src, rng, tiled::Checker(0));
  IplImageExt grey = tiled::Make(64, 64, 1, 0, 0);
  const cv::Mat start = RandomImage(64, 64, rng);
  cv::Mat dst = start.clone();
  EXPECT_FALSE(cc::BltSynthOverChecker(SYNTH_FOURCC_AMSK, 1.0, &dst, 0, 0, 64, 64, &src, 0, 0, kPattern));
  EXPECT_FALSE(cc::BltSynthOverChecker(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 64, 64, nullptr, 0, 0, kPattern));
  EXPECT_FALSE(cc::BltSynthOverChecker(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 64, 64, &grey, 0, 0, kPattern));
  EXPECT_FALSE(cc::BltSynthOverChecker(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 64, 64, &src, 0, 0,
                                       CheckerPattern{kPattern.c1, kPattern.c2, 0}));
  // One comparison covers the four calls above, as they all share dst.
  EXPECT_EQ(Difference(dst, start), "");
  cv::Mat three(64, 64, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_FALSE(cc::BltSynthOverChecker(SYNTH_FOURCC_NORM, 1.0, &three, 0, 0, 64, 64, &src, 0, 0, kPattern));
  // countNonZero takes a single channel only, so both images are viewed as 64 rows of 192 bytes
  // before they are compared.
  EXPECT_EQ(cv::countNonZero(three.reshape(1) != cv::Mat(64, 64, CV_8UC3, cv::Scalar(1, 2, 3)).reshape(1)), 0);
}

struct OpaqueCase {
  const char* name;
  int base_px, base_py, src_px, src_py;
  int dx, dy, bx, by, sx, sy, w, h;
  unsigned int code;
  double opacity;
};

// BltSynthOverOpaque takes a piece that stays within one block of the base and one of the layer,
// so each row here does. The destination has no blocks and its start is free.
const OpaqueCase kOpaqueCases[] = {
    {"one grid, whole block", 0, 0, 0, 0, 128, 0, 128, 0, 128, 0, 128, 128, SYNTH_FOURCC_NORM, 1.0},
    {"three grids, odd piece", 10, 20, 100, 7, 3, 5, 1, 2, 0, 0, 27, 101, SYNTH_FOURCC_NORM, 1.0},
    {"opacity below 1", 0, 0, 0, 0, 0, 128, 0, 128, 0, 128, 121, 128, SYNTH_FOURCC_NORM, 0.4},
    {"screen", 64, 0, 0, 64, 5, 5, 0, 0, 64, 64, 64, 63, SYNTH_FOURCC_SCRN, 0.9},
    {"absent layer block", 0, 0, 0, 0, 0, 0, 0, 0, 128, 128, 128, 128, SYNTH_FOURCC_NORM, 1.0},
};

TEST(CheckerComposition, OverAnOpaqueLayerGivesTheBaseThenTheLayerAtEveryLevel) {
  for (const OpaqueCase& c : kOpaqueCases) {
    std::mt19937 rng(5);
    IplImageExt base = tiled::Make(300, 290, 4, c.base_px, c.base_py);
    tiled::Fill(base, rng, [](int, int) { return true; }, true);
    IplImageExt src = tiled::Make(280, 300, 4, c.src_px, c.src_py);
    // Only the last case starts at (128, 128) in the layer; the first has sx 128 but sy 0 and
    // keeps its block. Where the block is missing the result must be the base alone.
    tiled::Fill(src, rng, [&](int bx, int by) {  // the last case's block absent
      return std::make_pair(bx, by) != tiled::BlockOf(src, 128, 128) || c.sx != 128 || c.sy != 128;
    });
    const cv::Mat start = RandomImage(310, 300, rng);
    cv::Mat want = start.clone();
    {
      AtLevel scalar(SimdLevel::kScalar);
      // The base goes down first, as "norm" at opacity 1; the case's code and opacity apply to the
      // layer only.
      LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &want, c.dx, c.dy, c.w, c.h, &base, c.bx, c.by);
      LayerSynthesizerMG::BltSynth(c.code, c.opacity, &want, c.dx, c.dy, c.w, c.h, &src, c.sx, c.sy);
    }
    for (SimdLevel level : Levels()) {
      AtLevel at(level);
      cv::Mat got = start.clone();
      ASSERT_TRUE(cc::BltSynthOverOpaque(c.code, c.opacity, &got, c.dx, c.dy, c.w, c.h, &base, c.bx, c.by, &src,
                                         c.sx, c.sy))
          << c.name;
      EXPECT_EQ(Difference(got, want), "") << c.name << " at " << cc::SimdLevelName(level);
    }
  }
}

TEST(CheckerComposition, OverAnOpaqueLayerRefusesWhatItCannotLayInOnePass) {
  std::mt19937 rng(9);
  IplImageExt base = tiled::Make(256, 256, 4, 0, 0);
  // Block (1, 1) is missing on purpose, for the row without a base block below.
  tiled::Fill(base, rng, [](int bx, int by) { return bx != 1 || by != 1; }, true);
  IplImageExt src = tiled::Make(256, 256, 4, 0, 0);
  tiled::Fill(src, rng, [](int, int) { return true; });
  const cv::Mat start = RandomImage(256, 256, rng);
  cv::Mat dst = start.clone();
  struct Refused {
    const char* name;
    int dx, dy, bx, by, sx, sy, w, h;
  };
  // Each row breaks one condition only. Base columns 64 to 191 cross the edge at 128, as do layer
  // rows 100 to 163; base pixel (128, 128) lies in the missing block; destination columns 250 to
  // 265 pass the width of 256; and the layer start of -4 is outside. This function refuses such
  // rectangles instead of clipping them, unlike BltSynthOverChecker.
  for (const Refused& r : {Refused{"crosses a base block edge", 0, 0, 64, 0, 0, 0, 128, 16},
                           Refused{"crosses a layer block edge", 0, 0, 0, 0, 0, 100, 16, 64},
                           Refused{"no base block", 0, 0, 128, 128, 0, 0, 16, 16},
                           Refused{"leaves the destination", 250, 0, 0, 0, 0, 0, 16, 16},
                           Refused{"leaves the layer", 0, 0, 0, 0, -4, 0, 16, 16}}) {
    EXPECT_FALSE(cc::BltSynthOverOpaque(SYNTH_FOURCC_NORM, 1.0, &dst, r.dx, r.dy, r.w, r.h, &base, r.bx, r.by, &src,
                                        r.sx, r.sy))
        << r.name;
  }
  EXPECT_FALSE(cc::BltSynthOverOpaque(SYNTH_FOURCC_AMSK, 1.0, &dst, 0, 0, 16, 16, &base, 0, 0, &src, 0, 0));
  // Checked once after all the refusals, since none of them may have written to the shared dst.
  EXPECT_EQ(Difference(dst, start), "");
}

}  // namespace
