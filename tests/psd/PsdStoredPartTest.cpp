// A layer keeps the rectangle a move grew it to; a saved Photoshop file
// keeps only the part of it that holds pixels, and what is opened again
// reads, composes and takes later painting as the saved document did.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PsdPluginFixture.h"
#include "MoveLayerAsTheTool.h"
#include "ShortMemory.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "tesselkit/TskRect.h"

using namespace psd;

namespace {

// Selects the layer and shifts it as the layer-moving tool does.
void MoveAsTheTool(const std::shared_ptr<ImgFile>& f, const std::shared_ptr<IImgLayer>& layer, int dx, int dy) {
  f->SetSelectLayer(layer);
  MoveLayerAsTheTool(f, dx, dy);
}

std::vector<std::shared_ptr<ImgLayer>> RootLayers(const std::shared_ptr<ImgFile>& file) {
  std::vector<std::shared_ptr<ImgLayer>> layers;
  for (auto item = file->GetRootLayerGroup()->GetBottomChildLayer(); item; item = item->GetOverLayer().lock()) {
    layers.push_back(std::static_pointer_cast<ImgLayer>(item));
  }
  return layers;
}

RECT RectOf(const IImgLayer& l) {
  RECT r;
  l.GetLayerRect(&r);
  return r;
}

// What the layer gives at (x, y): its pixel, or for an alpha-mask layer the
// value by which it scales the layer below; 0 outside its rectangle.
uint32_t Reading(const ImgLayer& l, int x, int y) {
  TskPixel32 p{0};
  l.GetPixel(x, y, &p);
  if (!l.isAlphaMask()) return p.value;
  return LayerSynthesizerMG::GetAlphaMaskValue(p.b, p.g, p.r, p.a, l.m_Opacity);
}

void ExpectSameReadings(const ImgLayer& a, const ImgLayer& b, const RECT& area, const std::string& name) {
  int bad = 0;
  for (int y = area.top; y < area.bottom && bad < 5; ++y) {
    for (int x = area.left; x < area.right && bad < 5; ++x) {
      if (Reading(a, x, y) != Reading(b, x, y)) {
        ADD_FAILURE() << name << " differs at " << x << "," << y << ": " << Reading(a, x, y) << " saved, "
                      << Reading(b, x, y) << " opened";
        ++bad;
      }
    }
  }
}

// A record over the whole canvas whose pixels lie only in `patch` (canvas
// coordinates): opened, the layer holds blocks only around the patch.
PsdLayerRecord PatchOnCanvas(const std::string& name, int32_t w, int32_t h, PsdRect patch, uint32_t seed) {
  PsdLayerRecord rec = PixelLayer(name, {0, 0, h, w}, seed);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (y >= patch.top && y < patch.bottom && x >= patch.left && x < patch.right) {
        rec.alpha.Row(y)[x] = 255;
        continue;
      }
      for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) p->Row(y)[x] = 0;
    }
  }
  return rec;
}

PsdUserMask PatternMask(PsdRect rect, uint8_t default_color) {
  PsdUserMask mask;
  mask.rect = rect;
  mask.default_color = default_color;
  mask.plane = PatternPlane(static_cast<int32_t>(rect.Width()), static_cast<int32_t>(rect.Height()), 5);
  for (uint8_t& v : mask.plane.data) v = v < 128 ? 64 : 200;  // never the default colour
  return mask;
}

// Paints an opaque square into the layer, as a brush would leave it.
void PaintSquare(ImgLayer& l, int left, int top, int side) {
  const TskPixel32 p = tskPixel32(40, 90, 200, 255);
  for (int y = top; y < top + side; ++y) {
    for (int x = left; x < left + side; ++x) l.SetPixel(x, y, &p);
  }
}

// 300 x 200: "stroke", a small patch on a layer over the canvas, under a
// mask that lets it show everywhere but in a patterned part (default colour
// 255), dragged 31000 pixels away and back; "under", another patch, under a
// patterned mask that hides everything else (default colour 0), the mask
// layer dragged 20000 pixels away and back.
TEST_F(PsdPlugin, LayersMovedFarAndBackSaveSmallAndOpenAsTheyWere) {
  constexpr int32_t kW = 300, kH = 200;
  PsdDocument doc;
  doc.width = kW;
  doc.height = kH;
  doc.records.push_back(PatchOnCanvas("paper", kW, kH, {0, 0, kH, kW}, 1));
  PsdLayerRecord stroke = PatchOnCanvas("Stroke", kW, kH, {20, 30, 60, 90}, 2);
  stroke.mask = PatternMask({100, 150, 140, 230}, 255);
  doc.records.push_back(stroke);
  PsdLayerRecord under = PatchOnCanvas("under", kW, kH, {140, 10, 190, 120}, 3);
  under.mask = PatternMask({130, 20, 180, 100}, 0);
  doc.records.push_back(under);
  ASSERT_TRUE(WritePsdFile(dir_.File("first.psd"), doc, nullptr));

  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("first.psd").c_str());
  ASSERT_TRUE(file);
  std::vector<std::shared_ptr<ImgLayer>> before = RootLayers(file);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_TRUE(before[2]->isAlphaMask());
  ASSERT_TRUE(before[4]->isAlphaMask());
  MoveAsTheTool(file, before[1], 31000, 15000);
  MoveAsTheTool(file, before[1], -30990, -14990);
  MoveAsTheTool(file, before[4], -20000, 20000);
  MoveAsTheTool(file, before[4], 19995, -19995);
  // The moves grew both moved layers to the far place and back.
  ASSERT_GT(RectOf(*before[1]).right - RectOf(*before[1]).left, 30000);
  ASSERT_GT(RectOf(*before[4]).bottom - RectOf(*before[4]).top, 20000);
  const cv::Mat composed = ComposeDocument(file);

  // Written whole, the grown rectangle was beyond what the format holds
  // (and a 20000-pixel drag wrote tens of megabytes of empty rows); the
  // mask layer's growth was gathered whole, gigabytes of planes.
  {
    const ShortMemory short_memory(16u << 20);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("moved.psd").c_str(), file));
  }
  EXPECT_LT(std::filesystem::file_size(dir_.File("moved.psd")), 1024u * 1024);
  EXPECT_TRUE(alerts_.empty());
  ExpectAgPsdReadsAsWeDo(dir_.File("moved.psd"));

  std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("moved.psd").c_str());
  ASSERT_TRUE(again);
  std::vector<std::shared_ptr<ImgLayer>> after = RootLayers(again);
  ASSERT_EQ(after.size(), before.size());
  const RECT canvas{0, 0, kW, kH};
  for (size_t i = 0; i < after.size(); ++i) {
    const std::string name = "layer " + std::to_string(i);
    EXPECT_EQ(after[i]->isAlphaMask(), before[i]->isAlphaMask()) << name;
    // Outside its stored part the saved layer reads 0, as it does outside
    // its rectangle; what was opened is read over all of its rectangle.
    const RECT stored = before[i]->GetStoredRect(canvas), opened = RectOf(*after[i]);
    RECT area;
    OrRect(&stored, &opened, &area);
    ExpectSameReadings(*before[i], *after[i], area, name);
  }
  EXPECT_EQ(cv::norm(ComposeDocument(again), composed, cv::NORM_INF), 0.0);

  // Painted where the saved layer held nothing, both documents show the
  // same: under the mask's default colour, and where a mask hides.
  for (const auto& f : {file, again}) {
    std::vector<std::shared_ptr<ImgLayer>> layers = RootLayers(f);
    PaintSquare(*layers[1], 240, 150, 30);
    PaintSquare(*layers[1], 150, 120, 20);
    PaintSquare(*layers[3], 200, 20, 30);
    PaintSquare(*layers[3], 40, 120, 30);
  }
  const cv::Mat painted = ComposeDocument(file);
  EXPECT_EQ(cv::norm(ComposeDocument(again), painted, cv::NORM_INF), 0.0);
  EXPECT_GT(cv::norm(painted, composed, cv::NORM_INF), 0.0);
}

// Empty layers, as a new layer is or as another program stores them (an
// empty rectangle): saved again they keep an empty rectangle and no pixel
// rows, instead of growing into canvas-sized transparent layers that other
// programs then list at the canvas's size, and they open as empty as before.
TEST_F(PsdPlugin, EmptyLayersSaveWithoutPixels) {
  constexpr int32_t kW = 3000, kH = 2000;
  PsdDocument doc;
  doc.width = kW;
  doc.height = kH;
  doc.records.push_back(PixelLayer("paint", {100, 200, 164, 300}, 1));
  doc.records.push_back(PixelLayer("empty", {}, 0));
  doc.records.push_back(GroupBegin());
  doc.records.push_back(PixelLayer("空のレイヤー", {}, 0));
  doc.records.push_back(GroupEnd("group"));
  ASSERT_TRUE(WritePsdFile(dir_.File("first.psd"), doc, nullptr));
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir_.File("first.psd").c_str());
  ASSERT_TRUE(file);
  const cv::Mat composed = ComposeDocument(file);
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("again.psd").c_str(), file));

  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir_.File("again.psd"), back, result)) << result.message;
  ASSERT_EQ(back.records.size(), doc.records.size());
  for (size_t i = 0; i < doc.records.size(); ++i) {
    EXPECT_EQ(back.records[i].name, doc.records[i].name) << i;
    EXPECT_EQ(back.records[i].rect.IsEmpty(), doc.records[i].rect.IsEmpty()) << doc.records[i].name;
  }
  // The mostly transparent merged image takes about 440 KB; each empty
  // layer written as a canvas of transparent rows took as much again.
  EXPECT_LT(std::filesystem::file_size(dir_.File("again.psd")), 600u * 1024);

  std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("again.psd").c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetLayerSize(), file->GetLayerSize());
  EXPECT_EQ(cv::norm(ComposeDocument(again), composed, cv::NORM_INF), 0.0);
  const std::shared_ptr<IImgLayer> empty = again->GetRootLayerGroup()->GetBottomChildLayer()->GetOverLayer().lock();
  ASSERT_TRUE(empty->GetLayerImage());
  EXPECT_TRUE(empty->GetLayerImage()->GetBlockBounds().empty());
}

}  // namespace
