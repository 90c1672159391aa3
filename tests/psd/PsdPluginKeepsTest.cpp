// What a document keeps through the plug-in, opened and saved again as a
// user would: a mask's state, rectangle and default colour, clipping and
// transparency protection, blend modes the engine does not have; and how
// the plug-in deals with layers placed far off the canvas. Every file saved
// here is read back by ag-psd too.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PsdBlendKey.h"
#include "PsdPluginFixture.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"

using namespace psd;

namespace {

PsdLayerRecord OpaqueLayer(const std::string& name, PsdRect rect, uint32_t seed) {
  PsdLayerRecord rec = PixelLayer(name, rect, seed);
  rec.alpha = FilledPlane(static_cast<int32_t>(rect.Width()), static_cast<int32_t>(rect.Height()), 255);
  return rec;
}

// The items of the root group, bottom to top.
std::vector<std::shared_ptr<IImgLayer>> RootItems(const std::shared_ptr<ImgFile>& file) {
  std::vector<std::shared_ptr<IImgLayer>> items;
  for (auto item = file->GetRootLayerGroup()->GetBottomChildLayer(); item; item = item->GetOverLayer().lock()) {
    items.push_back(item);
  }
  return items;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST_F(PsdPlugin, AMaskKeepsItsStateRectangleAndDefaultColour) {
  struct Case {
    uint8_t default_color;
    bool disabled;
    bool on_group;  // the mask is a group's
  };
  for (const Case k : {Case{0, false, false}, Case{0, true, false}, Case{255, false, false},
                       Case{255, true, false}, Case{255, false, true}, Case{0, true, true}}) {
    SCOPED_TRACE(std::to_string(k.default_color) + (k.disabled ? " disabled" : " enabled") +
                 (k.on_group ? " on a group" : ""));
    PsdDocument doc;
    doc.width = 8;
    doc.height = 6;
    doc.records.push_back(OpaqueLayer("bottom", {0, 0, 6, 8}, 1));
    if (k.on_group) {
      doc.records.push_back(GroupBegin());
      doc.records.push_back(OpaqueLayer("inner", {1, 1, 5, 7}, 3));
    }
    PsdLayerRecord top = k.on_group ? GroupEnd("group") : OpaqueLayer("top", {0, 0, 6, 8}, 2);
    PsdUserMask mask;
    mask.rect = {1, 2, 4, 6};
    mask.default_color = k.default_color;
    mask.flags = k.disabled ? 0x02 : 0;
    mask.plane = PatternPlane(4, 3, 7);
    for (uint8_t& v : mask.plane.data) v = v < 128 ? 64 : 200;  // never the default colour
    top.mask = mask;
    doc.records.push_back(top);
    ASSERT_TRUE(WritePsdFile(dir_.File("first.psd"), doc, nullptr));

    std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("first.psd").c_str());
    ASSERT_TRUE(file);
    std::vector<std::shared_ptr<IImgLayer>> items = RootItems(file);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->GetLayerSynthFourCC(), SYNTH_FOURCC_AMSK);
    EXPECT_EQ(items[2]->IsVisible(), !k.disabled);
    const cv::Mat before = ComposeDocument(file);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));

    PsdDocument back;
    PsdReadResult result;
    ASSERT_TRUE(ReadPsdFile(dir_.File("again.psd"), back, result)) << result.message;
    ASSERT_EQ(back.records.size(), doc.records.size());
    const std::optional<PsdUserMask>& saved = back.records.back().mask;
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->rect, mask.rect);
    EXPECT_EQ(saved->default_color, mask.default_color);
    EXPECT_EQ(saved->IsDisabled(), k.disabled);
    EXPECT_EQ(saved->plane, mask.plane);
    ExpectAgPsdReadsAsWeDo(dir_.File("again.psd"));

    // Opened again, the document looks as it did.
    std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("again.psd").c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(RootItems(again)[2]->IsVisible(), !k.disabled);
    EXPECT_TRUE(SamePixels(ComposeDocument(again), before));
  }
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(PsdPlugin, ClippingAndTransparencyProtectionAreKept) {
  PsdDocument doc;
  doc.width = 6;
  doc.height = 5;
  doc.records.push_back(OpaqueLayer("base", {0, 0, 5, 6}, 1));
  const std::pair<bool, bool> kFlags[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& [clip, protect] : kFlags) {
    PsdLayerRecord rec = PixelLayer("layer " + std::to_string(doc.records.size()), {1, 1, 4, 5},
                                    static_cast<uint32_t>(doc.records.size()));
    rec.clipping = clip;
    rec.transparency_protected = protect;
    doc.records.push_back(rec);
  }
  PsdDocument back;
  ASSERT_NO_FATAL_FAILURE(SaveThroughThePlugin(doc, back));
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("first.psd").c_str());
  ASSERT_TRUE(file);
  std::vector<std::shared_ptr<IImgLayer>> items = RootItems(file);
  ASSERT_EQ(items.size(), doc.records.size());
  ASSERT_EQ(back.records.size(), doc.records.size());
  for (size_t i = 1; i < doc.records.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& layer = static_cast<const ImgLayer&>(*items[i]);
    EXPECT_EQ(layer.IsClipWithUnderLayer(), doc.records[i].clipping);
    EXPECT_EQ(layer.IsLockPixelAlpha(), doc.records[i].transparency_protected);
    EXPECT_EQ(back.records[i].clipping, doc.records[i].clipping);
    EXPECT_EQ(back.records[i].transparency_protected, doc.records[i].transparency_protected);
  }
}

// Photoshop modes the engine lacks stay on their layers and are drawn as
// "norm": the document looks as it would with "norm", says so once in the
// log, and a save writes the modes back.
TEST_F(PsdPlugin, UnknownBlendModesAreKeptAndDrawnAsNormal) {
  auto document = [](const char* mode_a, const char* mode_b) {
    PsdDocument doc;
    doc.width = 7;
    doc.height = 5;
    doc.records.push_back(OpaqueLayer("base", {0, 0, 5, 7}, 1));
    doc.records.push_back(PixelLayer("a", {0, 1, 4, 6}, 2));
    doc.records.back().blend = MakeSynthFourCC(mode_a[0], mode_a[1], mode_a[2], mode_a[3]);
    doc.records.back().opacity = 180;
    doc.records.push_back(PixelLayer("b", {1, 0, 5, 5}, 3));
    doc.records.back().blend = MakeSynthFourCC(mode_b[0], mode_b[1], mode_b[2], mode_b[3]);
    return doc;
  };
  ASSERT_TRUE(WritePsdFile(dir_.File("normal.psd"), document("norm", "norm"), nullptr));
  std::shared_ptr<ImgFile> normal = ImgFileIOMG::LoadImgFile(dir_.File("normal.psd").c_str());
  ASSERT_TRUE(normal);
  const cv::Mat want = ComposeDocument(normal);

  ASSERT_TRUE(WritePsdFile(dir_.File("modes.psd"), document("lddg", "diss"), nullptr));
  log_->Clear();
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("modes.psd").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "blend modes this program does not have (\"lddg\", \"diss\")"), 1u);
  std::vector<std::shared_ptr<IImgLayer>> items = RootItems(file);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->GetLayerSynthFourCC(), MakeSynthFourCC("lddg"));
  EXPECT_EQ(items[2]->GetLayerSynthFourCC(), MakeSynthFourCC("diss"));
  log_->Clear();
  EXPECT_TRUE(SamePixels(ComposeDocument(file), want));
  EXPECT_EQ(log_->Count(LOG_LEVEL_2), 0u);  // composing says nothing

  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir_.File("again.psd"), back, result)) << result.message;
  EXPECT_EQ(FourCCText(back.records[1].blend), "lddg");
  EXPECT_EQ(FourCCText(back.records[2].blend), "diss");
  ExpectAgPsdReadsAsWeDo(dir_.File("again.psd"));
}

// A layer a billion pixels away would become a layer of a billion pixels
// per side once grown over the canvas, which no format can store: layers
// are cut to the canvas and a margin around it, and the document saves.
TEST_F(PsdPlugin, LayersFarOffTheCanvasAreCutAndTheDocumentSaves) {
  CraftFile f;
  f.width = 4;
  f.height = 4;
  auto layer = [](const std::string& name, PsdRect rc, uint8_t v) {
    CraftRecord rec;
    rec.rect = rc;
    rec.channels = SolidLayerChannels(rc, v, v, v, 255);
    rec.pascal_name = name;
    return rec;
  };
  constexpr int32_t kFar = 1000000000;
  f.records.push_back(layer("far", {kFar, kFar, kFar + 1, kFar + 1}, 9));
  f.records.push_back(layer("far back", {-kFar - 2, -kFar - 2, -kFar, -kFar}, 8));
  f.records.push_back(layer("partly", {-10, -10, 2, 2}, 7));
  WriteAllBytes(dir_.File("far.psd"), f.Bytes());

  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("far.psd").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "3 layers reach far beyond the canvas"), 1u);
  // The margin around a 4 x 4 canvas is 4 pixels.
  struct Want {
    RECT rect;
    POINT kept;  // a pixel that stays, or (99, 99) for none
  };
  const Want kWant[] = {{{0, 0, 4, 4}, {99, 99}}, {{0, 0, 4, 4}, {99, 99}}, {{-4, -4, 4, 4}, {-4, -4}}};
  std::vector<std::shared_ptr<IImgLayer>> items = RootItems(file);
  ASSERT_EQ(items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RECT rc;
    items[i]->GetLayerRect(&rc);
    EXPECT_EQ(rc.left, kWant[i].rect.left);
    EXPECT_EQ(rc.top, kWant[i].rect.top);
    EXPECT_EQ(rc.right, kWant[i].rect.right);
    EXPECT_EQ(rc.bottom, kWant[i].rect.bottom);
    TskPixel32 px{};
    items[i]->GetPixel(1, 1, &px);
    EXPECT_EQ(px.a, i == 2 ? 255 : 0);
    if (kWant[i].kept.x != 99) {
      items[i]->GetPixel(kWant[i].kept.x, kWant[i].kept.y, &px);
      EXPECT_EQ(px.value, tskPixel32(7, 7, 7, 255).value);
    }
  }
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));
  EXPECT_TRUE(alerts_.empty());
  ExpectAgPsdReadsAsWeDo(dir_.File("again.psd"));
}

// The load leaves out blocks whose bytes are all 0; a lone byte that is not
// 0 keeps its block, wherever it lies in the block's rows (in the part read
// sixteen bytes at a time or in the rest of a narrow block) and in whichever
// channel (colour under alpha 0 too): saved again, every plane is as it was.
TEST_F(PsdPlugin, LoneBytesInOtherwiseEmptyBlocksAreKept) {
  PsdDocument doc;
  doc.width = 150;
  doc.height = 140;
  PsdLayerRecord rec;
  rec.name = "specks";
  rec.rect = {0, 0, 140, 150};
  for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) p->Reset(150, 140, 0);
  rec.alpha.Row(5)[149] = 1;   // the last column of the narrow block on the right
  rec.alpha.Row(130)[16] = 9;  // the second sixteen bytes of a block's row
  rec.red.Row(127)[127] = 7;   // colour alone, at a block's last pixel
  rec.blue.Row(139)[140] = 3;  // colour alone, in the narrow corner block
  doc.records.push_back(rec);
  ASSERT_TRUE(WritePsdFile(dir_.File("specks.psd"), doc, nullptr));
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("specks.psd").c_str());
  ASSERT_TRUE(file);
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir_.File("again.psd"), back, result)) << result.message;
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records[0].rect, rec.rect);
  EXPECT_TRUE(back.records[0].alpha == rec.alpha);
  EXPECT_TRUE(back.records[0].red == rec.red);
  EXPECT_TRUE(back.records[0].green == rec.green);
  EXPECT_TRUE(back.records[0].blue == rec.blue);
}

}  // namespace
