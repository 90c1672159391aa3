// MaskSynthesizerMG::BlendSynth: the three combinations, clipping, block
// phases, absent blocks and the gate image.
#include <gtest/gtest.h>

#include "TiledFixture.h"
#include "canvex/LogCapture.h"
#include "canvex/MaskSynthesizerMG.h"

namespace {

// Checks mask combination against a per-pixel model, then against fixed values. For each case the
// test builds images with the given block phases, predicts pixels and blocks, and only then calls
// BlendSynth on that destination. Absent blocks and zero pixels differ: where over has no block
// the destination keeps its pixels, while an over pixel of 0 is combined as a value.
struct MaskCase {
  const char* name;
  int dst_px, dst_py, src_px, src_py, gate_px, gate_py;
  int x, y, sx, sy, gx, gy, w, h;
};

// In the last case the source is entered at i = 3, j = 130, so the earliest pixel written is (8,
// 130), or (25, 130) with the gate, which is entered at i = 20.
const MaskCase kCases[] = {
    {"same phase", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 260, 260},
    {"three phases", 5, 100, 120, 7, 64, 33, 3, 4, 10, 2, 1, 9, 400, 400},
    {"negative destination start", 0, 0, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 30, 100},
    {"negative source and gate starts", 77, 1, 2, 99, 50, 50, 5, 0, -3, -130, -20, 0, 300, 300},
};

// The old destination value is no input; 200 + 100 gives 255 and 100 - 200 gives 0.
int Combine(SynthFourCC code, int u, int o) {
  if (code == SYNTH_FOURCC_ADD) return std::min(255, u + o);
  if (code == SYNTH_FOURCC_SUB) return std::max(0, u - o);
  return o;
}

}  // namespace

TEST(MaskSynth, MatchesTheCombinationPerPixel) {
  std::mt19937 rng(21);
  for (const MaskCase& c : kCases) {
    for (SynthFourCC code : {SYNTH_FOURCC_ADD, SYNTH_FOURCC_SUB, SYNTH_FOURCC_COPY}) {
      for (bool with_gate : {false, true}) {
        IplImageExt dst = tiled::Make(300, 280, 1, c.dst_px, c.dst_py);
        IplImageExt under = tiled::Make(290, 300, 1, c.src_px, c.src_py), over = under;
        IplImageExt gate = tiled::Make(310, 270, 1, c.gate_px, c.gate_py);
        tiled::Fill(dst, rng, tiled::Checker(1));
        tiled::Fill(under, rng, tiled::Checker(2));
        tiled::Fill(over, rng, tiled::Checker(3));
        gate.SetMaskData(200, 200, 0);  // one block, whose values are never read
        gate.SetMaskData(10, 10, 0);
        std::vector<uint32_t> want = tiled::Dense(dst);
        std::set<std::pair<int, int>> blocks = tiled::Blocks(dst);
        for (int j = 0; j < c.h; ++j) {
          for (int i = 0; i < c.w; ++i) {
            const int x = c.x + i, y = c.y + j, sx = c.sx + i, sy = c.sy + j, gx = c.gx + i,
                      gy = c.gy + j;
            if (!tiled::Inside(dst, x, y) || !tiled::Inside(under, sx, sy)) continue;
            if (with_gate && (!tiled::Inside(gate, gx, gy) || !tiled::HasBlock(gate, gx, gy))) continue;
            const bool has_u = tiled::HasBlock(under, sx, sy), has_o = tiled::HasBlock(over, sx, sy);
            if (!has_u && !has_o) continue;
            // An under block alone still creates the destination block, though no pixel changes,
            // so the insert comes before the has_o test.
            blocks.insert(tiled::BlockOf(dst, x, y));
            if (!has_o) continue;
            want[size_t(y) * dst.GetWidth() + x] = static_cast<uint32_t>(
                Combine(code, int(tiled::Pixel(under, sx, sy)), int(tiled::Pixel(over, sx, sy))));
          }
        }
        // The opacity of 0.0 must have no effect; the expectation leaves it out.
        MaskSynthesizerMG::BlendSynth(code, 0.0, &dst, c.x, c.y, c.w, c.h, &under, c.sx, c.sy,
                                      &over, c.sx, c.sy, with_gate ? &gate : nullptr, c.gx, c.gy);
        SCOPED_TRACE(testing::Message() << c.name << " code " << code << " gate=" << with_gate);
        ASSERT_EQ(tiled::FirstDifference(tiled::Dense(dst), want, dst.GetWidth()), "");
        // A block created without a pixel change does not show in the pixel comparison, only here.
        ASSERT_EQ(tiled::Blocks(dst), blocks);
      }
    }
  }
}

// The three calls share dst, so each must overwrite the last result: at (200, 0) ADD leaves 0 + 77
// = 77, and SUB then turns it into 0 because 0 - 77 is limited to 0.
TEST(MaskSynth, WorkedValuesAndUnknownCode) {
  IplImageExt dst, under, over;
  for (IplImageExt* m : {&dst, &under, &over}) m->Init(256, 256, 8, 1);
  under.SetMaskData(0, 0, 200);
  over.SetMaskData(0, 0, 100);
  under.SetMaskData(1, 0, 100);
  over.SetMaskData(1, 0, 200);
  over.SetMaskData(200, 0, 77);  // under has no block there
  MaskSynthesizerMG::BlendSynth(SYNTH_FOURCC_ADD, 1.0, &dst, 0, 0, 256, 256, &under, 0, 0, &over,
                                0, 0, nullptr, 0, 0);
  uint8_t v = 0;
  dst.GetMaskData(0, 0, &v);
  EXPECT_EQ(v, 255);
  dst.GetMaskData(200, 0, &v);
  EXPECT_EQ(v, 77);
  MaskSynthesizerMG::BlendSynth(SYNTH_FOURCC_SUB, 1.0, &dst, 0, 0, 256, 256, &under, 0, 0, &over,
                                0, 0, nullptr, 0, 0);
  dst.GetMaskData(1, 0, &v);
  EXPECT_EQ(v, 0);
  dst.GetMaskData(200, 0, &v);
  EXPECT_EQ(v, 0);
  MaskSynthesizerMG::BlendSynth(SYNTH_FOURCC_COPY, 1.0, &dst, 0, 0, 256, 256, &under, 0, 0, &over,
                                0, 0, nullptr, 0, 0);
  dst.GetMaskData(0, 0, &v);
  EXPECT_EQ(v, 100);

  OutputError::Init("cxtest", testing::TempDir().c_str(), LOG_LEVEL_0);
  {
    LogCapture log;
    // A new image is needed because dst already has blocks, and a count of 0 must show that the
    // unknown code created none.
    IplImageExt fresh;
    fresh.Init(256, 256, 8, 1);
    MaskSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &fresh, 0, 0, 256, 256, &under, 0, 0,
                                  &over, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(log.Count(LOG_LEVEL_2, "MaskSynthesizerMG::BlendSynth() unknown layer synth fourcc"),
              1u);
    EXPECT_EQ(fresh.GetBlockCount(), 0u);
  }
  OutputError::End();
}
