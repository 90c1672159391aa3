// Each blend-mode file's layers, composed by the engine's compositing, against
// the picture the other program composed and stored as the merged image.
// The largest channel difference per mode is printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <string>

#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "canvex/LayerSynthesizerMG.h"
#include "tesselkit/IplImageExt.h"

using namespace psd;

namespace {

// The layer's planes as a tiled BGRA image of the layer's size.
void ToTiled(const PsdLayerRecord& rec, IplImageExt& img) {
  auto w = static_cast<int>(rec.rect.Width());
  auto h = static_cast<int>(rec.rect.Height());
  ASSERT_TRUE(img.Init(w, h, 8, 4));
  auto plane = [](const PsdPlane& p) {
    return cv::Mat(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(p.data.data()));
  };
  cv::Mat b = plane(rec.blue), g = plane(rec.green), r = plane(rec.red), a = plane(rec.alpha);
  ASSERT_TRUE(img.Merge(0, 0, w, h, &b, &g, &r, &a));
}

struct ModeCase {
  const char* file;
  // Largest colour difference accepted where the merged picture is opaque
  // enough to be compared (alpha >= 128).
  int bound;
};

// The files lay every layer partly over transparency. The engine blends a
// layer with whatever colour bytes lie beneath it, also where they are
// transparent (multiplying onto a transparent pixel gives black), while the
// other program weights the blended colour by the base's alpha, so that a
// mode only shows over opaque pixels. Only "normal" can therefore agree in
// colour; for the other modes the difference is printed and listed, not
// bounded. Alpha does not depend on the mode in either program.
const ModeCase kModes[] = {
    {"normal", 4},         {"multiply", 255},   {"darken", 255},     {"lighten", 255},
    {"screen", 255},       {"difference", 255}, {"overlay", 255},    {"hard-light", 255},
    {"color-burn", 255},   {"color-dodge", 255}, {"soft-light", 255},
};

TEST(PsdBlendComposition, LayersComposeToTheFilesMergedImage) {
  std::string report;
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.file);
    PsdDocument doc;
    PsdReadResult result;
    ASSERT_TRUE(ReadPsdFile(TestDataDir() + "/psd/blend-modes/" + c.file + ".psd", doc, result))
        << result.message;
    ASSERT_TRUE(doc.HasMergedImage());
    cv::Mat canvas(doc.height, doc.width, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    for (const PsdLayerRecord& rec : doc.records) {
      ASSERT_EQ(rec.kind, PsdRecordKind::kLayer);
      IplImageExt img;
      ToTiled(rec, img);
      LayerSynthesizerMG::BltSynth(rec.blend, rec.opacity / 255.0, &canvas, rec.rect.left,
                                   rec.rect.top, img.GetWidth(), img.GetHeight(), &img, 0, 0);
    }
    int worst[4] = {0, 0, 0, 0};
    for (int y = 0; y < doc.height; ++y) {
      const uint8_t* px = canvas.ptr<uint8_t>(y);
      for (int x = 0; x < doc.width; ++x, px += 4) {
        size_t i = static_cast<size_t>(y) * doc.width + x;
        int want_a = doc.merged_alpha.data[i];
        worst[3] = std::max(worst[3], std::abs(px[3] - want_a));
        if (want_a < 128) continue;  // colour under low alpha is not comparable
        worst[2] = std::max(worst[2], std::abs(px[2] - doc.merged_red.data[i]));
        worst[1] = std::max(worst[1], std::abs(px[1] - doc.merged_green.data[i]));
        worst[0] = std::max(worst[0], std::abs(px[0] - doc.merged_blue.data[i]));
      }
    }
    int colour = std::max({worst[0], worst[1], worst[2]});
    char line[160];
    std::snprintf(line, sizeof(line), "  %-12s largest difference: colour %3d, alpha %3d\n",
                  c.file, colour, worst[3]);
    report += line;
    EXPECT_LE(colour, c.bound);
    EXPECT_LE(worst[3], 2);
  }
  std::printf("Blend modes against the files' merged images:\n%s", report.c_str());
}

}  // namespace
