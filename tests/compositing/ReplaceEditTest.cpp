// The "copy" edit: the edit's pixel replaces the backup's, weighted by the
// mask, through both BlendSynth forms and the keep-alpha form.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "canvex/LayerSynthesizerMG.h"
#include "tesselkit/IplImageExt.h"

namespace {

// The channels are ints so that a failure prints them as numbers; values must stay within 0 to 255
// because OnePixel narrows them to bytes.
struct Px {
  int b, g, r, a;
  bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.b << ", " << p.g << ", " << p.r << ", " << p.a << ")";
}

IplImageExt OnePixel(Px p) {
  IplImageExt img;
  img.Init(1, 1, 8, 4);
  img.SetPixel(0, 0, tskPixel32(static_cast<uint8_t>(p.b), static_cast<uint8_t>(p.g), static_cast<uint8_t>(p.r), static_cast<uint8_t>(p.a)));
  return img;
}

Px Read(const IplImageExt& img) {
  TskPixel32 p;
  img.GetPixel(0, 0, &p);
  return {p.b, p.g, p.r, p.a};
}

// The destination's colour differs from the backup's wherever the backup should show through, so a
// result mixed from the wrong image is caught.
struct Case {
  const char* name;
  Px dst, under, over;
  int mask;  // -1: no mask
  bool keep_alpha;
  Px expected;
};

// At mask 128 the two opaque colours mix as 255 * 128 / 255 = 128 blue and 255 * 127 / 255 = 127
// red. Colour is weighted by alpha, so over a transparent backup the red stays 255 and only the
// alpha drops to 128. Where the resulting alpha is 0, the backup's colour is kept.
const Case kCases[] = {
    {"translucent edit lowers an opaque pixel", {9, 9, 9, 255}, {10, 20, 30, 255}, {200, 100, 50, 112}, -1, false,
     {200, 100, 50, 112}},
    {"full selection is the edit itself", {9, 9, 9, 255}, {10, 20, 30, 255}, {200, 100, 50, 112}, 255, false,
     {200, 100, 50, 112}},
    {"unselected keeps the backup", {9, 9, 9, 9}, {10, 20, 30, 40}, {200, 100, 50, 112}, 0, false, {10, 20, 30, 40}},
    {"half selected mixes two opaque colours", {0, 0, 0, 0}, {0, 0, 255, 255}, {255, 0, 0, 255}, 128, false,
     {128, 0, 127, 255}},
    {"transparent backup lends no colour", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 255}, 128, false, {0, 0, 255, 128}},
    {"transparent edit clears the alpha", {9, 9, 9, 255}, {10, 20, 30, 255}, {0, 0, 0, 0}, -1, false,
     {10, 20, 30, 0}},
    {"kept alpha takes the colour only", {1, 2, 3, 200}, {10, 20, 30, 200}, {200, 100, 50, 112}, -1, true,
     {200, 100, 50, 200}},
    {"kept alpha under a transparent edit", {1, 2, 3, 200}, {10, 20, 30, 200}, {0, 0, 0, 0}, -1, true,
     {10, 20, 30, 200}},
};

}  // namespace

TEST(ReplaceEdit, PixelTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const IplImageExt under = OnePixel(c.under), over = OnePixel(c.over);
    // Both masks hold the same value, one as a plain matrix and one as an image. For -1 they are
    // filled with 0 but not used, since a null pointer is passed instead.
    cv::Mat plain(1, 1, CV_8UC1, cv::Scalar(c.mask < 0 ? 0 : c.mask));
    IplImageExt tiled;
    tiled.Init(1, 1, 8, 1);
    tiled.SetMaskData(0, 0, static_cast<uint8_t>(c.mask < 0 ? 0 : c.mask));
    if (c.keep_alpha) {
      IplImageExt dst = OnePixel(c.dst);
      LayerSynthesizerMG::BlendSynthLockPixelAlpha(SYNTH_FOURCC_COPY, 1.0, &dst, 0, 0, 1, 1, &under, 0, 0, &over, 0,
                                                   0, c.mask < 0 ? nullptr : &plain, 0, 0);
      EXPECT_EQ(Read(dst), c.expected);
      continue;
    }
    // Each form gets its own fresh destination, so the second call can't pass on the first one's
    // result.
    IplImageExt with_plain = OnePixel(c.dst), with_tiled = OnePixel(c.dst);
    // The conditional gives the null the pointer type of its other branch, so an unmasked case
    // still goes through both forms.
    LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_COPY, 1.0, &with_plain, 0, 0, 1, 1, &under, 0, 0, &over, 0, 0,
                                   c.mask < 0 ? nullptr : &plain, 0, 0);
    LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_COPY, 1.0, &with_tiled, 0, 0, 1, 1, &under, 0, 0, &over, 0, 0,
                                   c.mask < 0 ? nullptr : &tiled, 0, 0);
    EXPECT_EQ(Read(with_plain), c.expected);
    EXPECT_EQ(Read(with_tiled), c.expected);
  }
}
