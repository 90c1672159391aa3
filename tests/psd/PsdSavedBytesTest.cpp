// The bytes of saved files against files this program wrote before, kept in
// tests/data/pravelo/: a change to how a save gathers, packs or writes its
// data must leave every byte where it was. On a difference the new file is
// kept in the build folder beside the test, to compare with the kept one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PsdPluginFixture.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"

using namespace psd;

namespace {

// Flat patches of colour with small noisy squares: packs well (so the kept
// files stay small) and still gives PackBits both packet kinds.
PsdPlane Patches(int32_t w, int32_t h, uint32_t seed) {
  PsdPlane p;
  p.Reset(w, h, 0);
  uint32_t x = seed * 2654435761u + 1;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t i = 0; i < w; ++i) {
      auto v = static_cast<uint8_t>(((i / 19 + y / 13 + seed) % 7) * 36 + seed);
      if ((i + 7 * seed) % 61 < 9 && (y + seed) % 47 < 5) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
      }
      p.Row(y)[i] = v;
    }
  }
  return p;
}

PsdLayerRecord PatchLayer(const std::string& name, PsdRect rect, uint32_t seed) {
  PsdLayerRecord rec;
  rec.name = name;
  rec.rect = rect;
  const auto w = static_cast<int32_t>(rect.Width()), h = static_cast<int32_t>(rect.Height());
  rec.red = Patches(w, h, seed);
  rec.green = Patches(w, h, seed + 1);
  rec.blue = Patches(w, h, seed + 2);
  rec.alpha = Patches(w, h, seed + 3);
  return rec;
}

// 150 x 300: layers that cross the 128-row block grid at other rows than
// the canvas does, one reaching past the canvas, a user mask, a group with
// its own opacity, modes other than normal (so the merged image has every
// degree of transparency), a clipped layer on block edges and an empty one.
PsdDocument TallDocument() {
  PsdDocument doc;
  doc.width = 150;
  doc.height = 300;
  doc.records.push_back(PatchLayer("Background", {0, 0, 300, 150}, 1));
  PsdLayerRecord stroke = PatchLayer("Stroke", {37, -15, 290, 120}, 10);
  stroke.blend = SYNTH_FOURCC_MUL;
  stroke.opacity = 180;
  PsdUserMask mask;
  mask.rect = {60, 10, 200, 100};
  mask.plane = Patches(90, 140, 20);
  stroke.mask = mask;
  doc.records.push_back(stroke);
  doc.records.push_back(GroupBegin());
  PsdLayerRecord inside = PatchLayer("Inside", {100, 50, 257, 170}, 30);
  inside.blend = SYNTH_FOURCC_SCRN;
  doc.records.push_back(inside);
  PsdLayerRecord group = GroupEnd("Group");
  group.opacity = 200;
  doc.records.push_back(group);
  PsdLayerRecord top = PatchLayer("Top", {0, 0, 129, 128}, 40);
  top.clipping = true;
  doc.records.push_back(top);
  doc.records.push_back(PixelLayer("empty", {0, 0, 0, 0}, 0));
  return doc;
}

std::string KeptFile(const char* name) { return TestDataDir() + "/pravelo/" + name; }

// Where the first difference lies, or "" when the files are the same.
std::string FirstDifference(const std::vector<uint8_t>& kept, const std::vector<uint8_t>& now) {
  for (size_t i = 0; i < std::min(kept.size(), now.size()); ++i) {
    if (kept[i] != now[i]) return "first difference at byte " + std::to_string(i);
  }
  if (kept.size() != now.size()) {
    return "lengths differ: " + std::to_string(kept.size()) + " kept, " + std::to_string(now.size()) + " now";
  }
  return {};
}

void ExpectSameAsKept(const std::string& written, const char* kept_name) {
  const std::vector<uint8_t> kept = ReadAllBytes(KeptFile(kept_name));
  ASSERT_FALSE(kept.empty()) << KeptFile(kept_name);
  const std::vector<uint8_t> now = ReadAllBytes(written);
  const std::string difference = FirstDifference(kept, now);
  if (!difference.empty()) {
    const std::filesystem::path out = std::filesystem::current_path() / (std::string("new-") + kept_name);
    std::filesystem::copy_file(written, out, std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << kept_name << ": " << difference << "; the new file is " << out;
  }
}

TEST(PsdSavedBytes, TheWriterWritesTheSampleAsBefore) {
  TempDir dir;
  ASSERT_TRUE(WritePsdFile(dir.File("sample.psd"), SampleDocument(), nullptr));
  ExpectSameAsKept(dir.File("sample.psd"), "sample-written.psd");
}

// Loaded and saved through the plug-in: the layers gathered from the
// engine, the masks taken back from their mask layers, the merged image
// composed from the layers.
TEST_F(PsdPlugin, ASaveOfManyLayersWritesTheSameBytesAsBefore) {
  ASSERT_TRUE(WritePsdFile(dir_.File("tall.psd"), TallDocument(), nullptr));
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("tall.psd").c_str());
  ASSERT_TRUE(file);
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("saved.psd").c_str(), file));
  ExpectSameAsKept(dir_.File("saved.psd"), "tall-saved.psd");
}

}  // namespace
