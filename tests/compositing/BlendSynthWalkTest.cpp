// LayerSynthesizerMG::BlendSynth over tiled images: clipping, block phases,
// absent blocks, tiled and plain masks, the lock form and "subA", checked
// pixel by pixel against the scalar rule applied one pixel at a time.
#include <gtest/gtest.h>

#include "ReferenceBlend.h"
#include "RowKernels.h"
#include "TiledFixture.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/LogCapture.h"
#include "compositing/ScalarRows.h"

using namespace testrows;
namespace cc = cx::compositing;

namespace {

struct EditCase {
  const char* name;
  int dst_px, dst_py, src_px, src_py, mask_px, mask_py;
  int dx, dy, sx, sy, mx, my, w, h;
};

const EditCase kCases[] = {
    {"same phase", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 150},
    {"three phases", 5, 100, 120, 7, 64, 33, 3, 4, 10, 2, 1, 9, 400, 400},
    {"negative destination start", 17, 0, 90, 90, 0, 0, -5, 0, 0, 0, 0, 0, 20, 300},
    {"negative source start", 0, 50, 3, 3, 100, 1, 0, 0, -3, -130, 0, 0, 260, 260},
    {"negative mask start", 127, 127, 1, 1, 30, 120, 40, 30, 0, 0, -10, -140, 300, 300},
    {"past every far edge", 64, 64, 64, 0, 0, 64, 250, 10, 280, 5, 290, 0, 1000, 1000},
    {"nothing left", 0, 0, 0, 0, 0, 0, 0, 0, 400, 0, 0, 0, 10, 10},
};

enum class MaskKind { kNone, kTiled, kPlain };

struct Images {
  IplImageExt dst, under, over, mask;
  cv::Mat plain_mask;
};

Images MakeImages(const EditCase& c, std::mt19937& rng, bool opaque) {
  Images im{tiled::Make(300, 280, 4, c.dst_px, c.dst_py), tiled::Make(290, 300, 4, c.src_px, c.src_py),
            tiled::Make(290, 300, 4, c.src_px, c.src_py), tiled::Make(310, 270, 1, c.mask_px, c.mask_py),
            cv::Mat()};
  tiled::Fill(im.dst, rng, tiled::Checker(1), opaque);
  tiled::Fill(im.under, rng, tiled::Checker(2), opaque);
  tiled::Fill(im.over, rng, tiled::Checker(3));
  tiled::Fill(im.mask, rng, tiled::Checker(4));
  im.plain_mask = cv::Mat(270, 310, CV_8UC1);
  for (int y = 0; y < 270; ++y)
    for (int x = 0; x < 310; ++x) im.plain_mask.at<uint8_t>(y, x) = static_cast<uint8_t>(rng());
  return im;
}

// What the operation must produce: the scalar rule per pixel where the
// rectangle covers every image, the over block exists and (tiled mask) the
// mask block exists; the destination gains blocks where under or over have one.
void Expected(const EditCase& c, SynthFourCC code, bool lock, MaskKind mk, double opacity,
              const Images& im, std::vector<uint32_t>* pixels, std::set<std::pair<int, int>>* blocks) {
  for (int j = 0; j < c.h; ++j) {
    for (int i = 0; i < c.w; ++i) {
      const int x = c.dx + i, y = c.dy + j, sx = c.sx + i, sy = c.sy + j, mx = c.mx + i,
                my = c.my + j;
      if (!tiled::Inside(im.dst, x, y) || !tiled::Inside(im.under, sx, sy) ||
          !tiled::Inside(im.over, sx, sy)) {
        continue;
      }
      uint8_t m = 0;
      if (mk == MaskKind::kTiled) {
        if (!tiled::Inside(im.mask, mx, my) || !tiled::HasBlock(im.mask, mx, my)) continue;
        m = static_cast<uint8_t>(tiled::Pixel(im.mask, mx, my));
      } else if (mk == MaskKind::kPlain && code != SYNTH_FOURCC_SUBA) {  // "subA" takes no plain mask
        if (mx < 0 || my < 0 || mx >= im.plain_mask.cols || my >= im.plain_mask.rows) continue;
        m = im.plain_mask.at<uint8_t>(my, mx);
      }
      const bool has_u = tiled::HasBlock(im.under, sx, sy), has_o = tiled::HasBlock(im.over, sx, sy);
      if (!has_u && !has_o) continue;
      blocks->insert(tiled::BlockOf(im.dst, x, y));
      if (!has_o) continue;
      uint32_t u = tiled::Pixel(im.under, sx, sy), t = tiled::Pixel(im.over, sx, sy);
      uint32_t& d = (*pixels)[size_t(y) * im.dst.GetWidth() + x];
      auto* dp = reinterpret_cast<uint8_t*>(&d);
      auto* up = reinterpret_cast<const uint8_t*>(&u);
      auto* tp = reinterpret_cast<const uint8_t*>(&t);
      const bool use_mask = mk != MaskKind::kNone && code != SYNTH_FOURCC_SUBA;
      if (code == SYNTH_FOURCC_SUBA) {
        if (lock) {
          for (int ch = 0; ch < 3; ++ch) dp[ch] = up[ch];
        } else {
          cc::SubAlphaScalarRow(Level(opacity), dp, up, tp, 1);
        }
      } else {
        const auto& k = RowsAt(code, SimdLevel::kScalar);
        (lock ? k.blend_lock : k.blend)(Level(opacity), dp, up, tp, use_mask ? &m : nullptr, 1);
      }
    }
  }
}

void RunEdit(const EditCase& c, SynthFourCC code, bool lock, MaskKind mk, double opacity, Images& im) {
  if (lock) {
    LayerSynthesizerMG::BlendSynthLockPixelAlpha(code, opacity, &im.dst, c.dx, c.dy, c.w, c.h,
                                                 &im.under, c.sx, c.sy, &im.over, c.sx, c.sy,
                                                 mk == MaskKind::kPlain ? &im.plain_mask : nullptr,
                                                 c.mx, c.my);
  } else if (mk == MaskKind::kPlain) {
    LayerSynthesizerMG::BlendSynth(code, opacity, &im.dst, c.dx, c.dy, c.w, c.h, &im.under, c.sx,
                                   c.sy, &im.over, c.sx, c.sy, &im.plain_mask, c.mx, c.my);
  } else {
    LayerSynthesizerMG::BlendSynth(code, opacity, &im.dst, c.dx, c.dy, c.w, c.h, &im.under, c.sx,
                                   c.sy, &im.over, c.sx, c.sy,
                                   mk == MaskKind::kTiled ? &im.mask : nullptr, c.mx, c.my);
  }
}

}  // namespace

// Every case, form and mask kind against the per-pixel rule (scalar rows, so
// the bytes must agree exactly), including which destination blocks appear.
TEST(BlendSynthWalk, MatchesThePixelRuleInEveryCase) {
  AtLevel scalar(SimdLevel::kScalar);
  std::mt19937 rng(42);
  const SynthFourCC codes[] = {SYNTH_FOURCC_MUL, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_SUBA};
  for (const EditCase& c : kCases) {
    for (SynthFourCC code : codes) {
      for (bool lock : {false, true}) {
        for (MaskKind mk : {MaskKind::kNone, MaskKind::kTiled, MaskKind::kPlain}) {
          if (lock && mk == MaskKind::kTiled) continue;  // the lock form has a plain mask only
          Images im = MakeImages(c, rng, false);
          std::vector<uint32_t> want = tiled::Dense(im.dst);
          std::set<std::pair<int, int>> blocks = tiled::Blocks(im.dst);
          Expected(c, code, lock, mk, 0.7, im, &want, &blocks);
          RunEdit(c, code, lock, mk, 0.7, im);
          SCOPED_TRACE(testing::Message() << c.name << " " << ref::Name(code) << " lock=" << lock
                                          << " mask=" << int(mk));
          ASSERT_EQ(tiled::FirstDifference(tiled::Dense(im.dst), want, im.dst.GetWidth()), "");
          ASSERT_EQ(tiled::Blocks(im.dst), blocks);
        }
      }
    }
  }
}

// At every level the walk stores the bytes of the pixel rule, on opaque and
// partly transparent layers alike, whatever the position of each row piece.
TEST(BlendSynthWalk, EveryLevelGivesThePixelRule) {
  std::mt19937 rng(8);
  for (const EditCase& c : kCases) {
    for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_HLIT, SYNTH_FOURCC_AMSK}) {
      for (SimdLevel simd : Levels()) {
        AtLevel at(simd);
        for (bool lock : {false, true}) {
          Images im = MakeImages(c, rng, rng() % 2 == 0);
          std::vector<uint32_t> want = tiled::Dense(im.dst);
          std::set<std::pair<int, int>> blocks = tiled::Blocks(im.dst);
          Expected(c, code, lock, MaskKind::kPlain, 0.9, im, &want, &blocks);
          RunEdit(c, code, lock, MaskKind::kPlain, 0.9, im);
          ASSERT_EQ(tiled::FirstDifference(tiled::Dense(im.dst), want, im.dst.GetWidth()), "")
              << c.name << " " << ref::Name(code) << " " << cx::compositing::SimdLevelName(simd);
        }
      }
    }
  }
}

TEST(BlendSynthWalk, UnknownCodeLogsAndTouchesNothing) {
  std::mt19937 rng(3);
  Images im = MakeImages(kCases[0], rng, false);
  const IplImageExt empty = tiled::Make(300, 280, 4, 0, 0);
  IplImageExt dst = empty;
  OutputError::Init("cxtest", testing::TempDir().c_str(), LOG_LEVEL_0);
  {
    LogCapture log;
    LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_ADD, 1.0, &dst, 0, 0, 100, 100, &im.under, 0, 0,
                                   &im.over, 0, 0, nullptr, 0, 0);
    LayerSynthesizerMG::BlendSynthLockPixelAlpha(0, 1.0, &dst, 0, 0, 100, 100, &im.under, 0, 0,
                                                 &im.over, 0, 0, nullptr, 0, 0);
    LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_COPY, 1.0, &dst, 0, 0, 100, 100, &im.under, 0, 0,
                                   &im.over, 0, 0, &im.mask, 0, 0);
    EXPECT_EQ(log.Count(LOG_LEVEL_2, "LayerSynthesizerMG::BlendSynth() unknown layer synth fourcc"),
              3u);
    // A mask of the wrong format is refused, not read out of bounds.
    cv::Mat rgba(10, 10, CV_8UC4);
    LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 100, 100, &im.under, 0, 0,
                                   &im.over, 0, 0, &rgba, 0, 0);
    EXPECT_EQ(log.Count(LOG_LEVEL_2), 4u);
  }
  OutputError::End();
  EXPECT_EQ(dst.GetBlockCount(), 0u);
}

// An over image without blocks changes no pixel; destination blocks appear
// only where the under image has blocks; an absent tiled-mask block leaves
// its area alone while a block of zeros is still applied.
TEST(BlendSynthWalk, AbsentBlocksAndZeroMaskBlocks) {
  IplImageExt dst = tiled::Make(256, 256, 4, 0, 0), under = dst, over = dst, mask;
  mask.Init(256, 256, 8, 1);
  under.SetPixel(5, 5, tskPixel32(1, 2, 3, 255));
  LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, 256, 256, &under, 0, 0, &over,
                                 0, 0, nullptr, 0, 0);
  EXPECT_EQ(dst.GetBlockCount(), 1u);
  EXPECT_EQ(tiled::Pixel(dst, 5, 5), 0u);

  // Mask block (1, 0) exists but holds zeros: with top alpha 255 and mask 0
  // the destination takes the under pixel there; block (0, 0) is skipped.
  for (int x : {5, 200}) {
    over.SetPixel(x, 5, tskPixel32(9, 9, 9, 255));
    under.SetPixel(x, 5, tskPixel32(50, 60, 70, 255));
  }
  mask.SetMaskData(130, 0, 0);
  IplImageExt d2 = tiled::Make(256, 256, 4, 0, 0);
  LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &d2, 0, 0, 256, 256, &under, 0, 0, &over,
                                 0, 0, &mask, 0, 0);
  EXPECT_EQ(tiled::Pixel(d2, 5, 5), 0u);
  EXPECT_EQ(tiled::Pixel(d2, 200, 5), tskPixel32(50, 60, 70, 255).value);
}
