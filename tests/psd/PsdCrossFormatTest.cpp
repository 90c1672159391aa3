// Documents written by other programs, opened, saved as the native format
// and as Photoshop documents and opened again: each keeps its layers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PsdPluginFixture.h"
#include "canvex/CXIOPvd.h"
#include "canvex/DpisetHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/UpdateData.h"

namespace {

std::string NameOf(const IImgLayer& layer) {
  std::string s(static_cast<size_t>(layer.GetNameSize()) + 1, '\0');
  layer.GetName(s.data());
  s.resize(static_cast<size_t>(layer.GetNameSize()));
  return s;
}

// One line per item, bottom to top, and a checksum of every layer's pixels.
void Describe(const IImgLayer& group, const std::string& indent, std::vector<std::string>& out) {
  for (auto item = group.GetBottomChildLayer(); item; item = item->GetOverLayer().lock()) {
    std::string line = indent + NameOf(*item) + " " + std::to_string(item->GetLayerSynthFourCC()) + " " +
                       std::to_string(item->GetOpacity()) + (item->IsVisible() ? "" : " hidden");
    if (item->GetLayerType() != LAYER_TYPE_GROUP) {
      const auto& layer = static_cast<const ImgLayer&>(*item);
      if (layer.IsClipWithUnderLayer()) line += " clip";
      if (layer.IsLockPixelAlpha()) line += " locked";
      RECT rc;
      layer.GetLayerRect(&rc);
      uint64_t sum = 1469598103934665603ull;
      for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
          TskPixel32 p;
          p.value = 0;
          layer.GetPixel(x, y, &p);
          if (p.value == 0) continue;  // transparent black where the layer is not painted
          sum = (sum ^ (static_cast<uint64_t>(p.value) * 31 + static_cast<uint64_t>(x) * 131071 + y)) * 1099511628211ull;
        }
      }
      line += " px " + std::to_string(sum);
      out.push_back(line);
    } else {
      out.push_back(line);
      Describe(*item, indent + "  ", out);
    }
  }
}

std::vector<std::string> Lines(const std::shared_ptr<ImgFile>& file) {
  std::vector<std::string> out;
  Describe(*file->GetRootLayerGroup(), "", out);
  return out;
}

class PsdCrossFormat : public PsdPlugin {
 protected:
  void SetUp() override {
    PsdPlugin::SetUp();
    ImgFileIOServices s;
    s.create_file = &CreateCXImgFile;
    s.load_pvd = &CXIOPvd_LoadImgFile;
    s.save_pvd = &CXIOPvd_SaveAsImgFile;
    ImgFileIOMG::SetServices(s);
  }
};

TEST_F(PsdCrossFormat, TestFilesSurviveBothFormats) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TestDataDir() + "/psd")) {
    if (entry.path().extension() != ".psd") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    std::shared_ptr<ImgFile> first = ImgFileIOMG::LoadImgFile(path.c_str());
    if (!first) continue;
    ComposeDocument(first);
    for (const char* ext : {".pvd", ".psd"}) {
      SCOPED_TRACE(ext);
      const std::string out = dir_.File(std::string("again") + ext);
      ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(out.c_str(), first));
      std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(out.c_str());
      ASSERT_TRUE(back);
      ComposeDocument(back);
      EXPECT_EQ(Lines(back), Lines(first));
      const cv::Mat a = ComposeDocument(first), b = ComposeDocument(back);
      EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    }
  }
}

// Without a whole-layer record the new item is never composed.
void PushWholeUpdate(IImgLayer& item) {
  _UPDATE_DATA* data = item.CreateUpdateData();
  data->update_flag = UPDATE_FLAG_LAYER;
  data->whole_area = true;
  item.PushUpdateData(data);
}

std::shared_ptr<ImgLayer> Layer(const std::shared_ptr<ImgFile>& f, const std::string& name, RECT rect, int salt) {
  auto l = CreateCXImgLayer(f);
  l->Init(&rect);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  l->SetName(name.c_str());
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const TskPixel32 p = tskPixel32(static_cast<uint8_t>(x * 7 + salt), static_cast<uint8_t>(y * 5 + salt),
                                      static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(x + y * 3 + salt));
      l->SetPixel(x, y, &p);
    }
  }
  f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  f->SetSelectLayer(l);
  PushWholeUpdate(*l);
  return l;
}

std::shared_ptr<ImgLayerGroup> Group(const std::shared_ptr<ImgFile>& f, const std::string& name) {
  auto g = CreateCXImgLayerGroup(f);
  RECT rect{0, 0, f->GetImgSize().width, f->GetImgSize().height};
  g->Init(&rect);
  g->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  g->SetName(name.c_str());
  f->AddLayer(g);
  f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(g));
  PushWholeUpdate(*g);
  return g;
}

TEST_F(PsdCrossFormat, BuiltDocumentSurvivesBothFormats) {
  auto doc = CreateCXImgFile();
  doc->Init(cv::Size(300, 200));
  Layer(doc, "背景", RECT{0, 0, 300, 200}, 1);
  auto outer = Group(doc, "外側のグループ");
  outer->SetOpacity(static_cast<unsigned char>(200));
  auto inner = Group(doc, "内側");
  inner->SetVisible(false);
  Layer(doc, "1x1", RECT{150, 100, 151, 101}, 2);
  doc->SetSelectLayer(outer);
  Layer(doc, "はみ出し", RECT{-40, 150, 120, 260}, 3);
  auto clipped = Layer(doc, "クリップ", RECT{0, 0, 300, 200}, 4);
  clipped->SetClipWithUnderLayer(true);
  clipped->SetLockPixelAlpha(true);
  doc->SetSelectLayer(doc->GetRootLayerGroup());
  Layer(doc, "空", RECT{0, 0, 0, 0}, 0);
  // Alpha-mask layers become Photoshop masks of the layer below and are
  // tested on their own.
  const SynthFourCC modes[] = {SYNTH_FOURCC_NORM, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
                               SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
                               SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT};
  int i = 0;
  for (SynthFourCC m : modes) {
    auto l = Layer(doc, "mode" + std::to_string(i), RECT{i * 20, i * 10, i * 20 + 60, i * 10 + 50}, i + 5);
    l->SetLayerSynthFourCC(m);
    l->SetOpacity(static_cast<unsigned char>(40 + i * 15));
    l->SetVisible(i % 5 != 4);
    ++i;
  }
  // 127 double-byte characters: 254 bytes, as long as a stored name gets.
  std::string longest;
  for (int k = 0; k < 127; ++k) longest += "長";
  Layer(doc, longest, RECT{10, 10, 20, 20}, 9);
  // A name may be empty, a group's too.
  doc->SetSelectLayer(doc->GetRootLayerGroup());
  Group(doc, "");
  Layer(doc, "", RECT{30, 30, 40, 40}, 10);
  ComposeDocument(doc);

  for (const char* ext : {".pvd", ".psd"}) {
    SCOPED_TRACE(ext);
    const std::string first = dir_.File(std::string("first") + ext), second = dir_.File(std::string("second") + ext);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(first.c_str(), doc));
    std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(first.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(Lines(back), Lines(doc));
    const cv::Mat a = ComposeDocument(doc), b = ComposeDocument(back);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    // A loaded layer covers the canvas; from then on the bytes stay, saved
    // over the very file the document was opened from too.
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(second.c_str(), back));
    const std::vector<uint8_t> bytes = ReadAllBytes(second);
    std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(second.c_str());
    ASSERT_TRUE(again);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(second.c_str(), again));
    EXPECT_EQ(ReadAllBytes(second), bytes);
  }
}

// A document resized with its groups, hidden and clipped layers and a layer
// hanging over the edge: both formats keep it at the new size, and after
// the change is undone, at the old size again.
TEST_F(PsdCrossFormat, AResizedDocumentAndItsUndoSurviveBothFormats) {
  auto doc = CreateCXImgFile();
  doc->Init(cv::Size(120, 90));
  Layer(doc, "背景", RECT{0, 0, 120, 90}, 1);
  auto group = Group(doc, "グループ");
  group->SetOpacity(static_cast<unsigned char>(180));
  Layer(doc, "はみ出し", RECT{-30, 40, 70, 130}, 3);
  auto clipped = Layer(doc, "クリップ", RECT{10, 5, 110, 60}, 4);
  clipped->SetClipWithUnderLayer(true);
  doc->SetSelectLayer(doc->GetRootLayerGroup());
  Layer(doc, "隠れ", RECT{50, 20, 51, 21}, 5)->SetVisible(false);
  ComposeDocument(doc);
  const std::vector<std::string> before = Lines(doc);

  auto* op = static_cast<DpisetHandle*>(doc->CreateImgFileHandle(IFH_DPISET));
  ASSERT_NE(op, nullptr);
  op->SetNewResolution(cv::Size(53, 211));
  op->SetInterpolation(1);
  ASSERT_TRUE(doc->DoImgFileHandle(op));
  for (int undone = 0; undone < 2; ++undone) {
    SCOPED_TRACE(undone ? "undone" : "resized");
    const cv::Size size = undone ? cv::Size(120, 90) : cv::Size(53, 211);
    ASSERT_EQ(doc->GetImgSize(), size);
    if (undone) {
      EXPECT_EQ(Lines(doc), before);
    }
    for (const char* ext : {".pvd", ".psd"}) {
      SCOPED_TRACE(ext);
      const std::string path = dir_.File(std::string("resized") + ext);
      ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(path.c_str(), doc));
      std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(path.c_str());
      ASSERT_TRUE(back);
      EXPECT_EQ(back->GetImgSize(), size);
      EXPECT_EQ(Lines(back), Lines(doc));
      const cv::Mat a = ComposeDocument(doc), b = ComposeDocument(back);
      EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    }
    doc->Undo(1);
  }
  EXPECT_TRUE(alerts_.empty());
}

// A document whose top item is a group opens with no layer picked: never its
// root group, which no row shows and whose opacity the layers pane would
// then fade the whole picture with, unsaved.
TEST_F(PsdCrossFormat, ADocumentOpensWithoutItsRootPicked) {
  auto doc = CreateCXImgFile();
  doc->Init(cv::Size(40, 30));
  Layer(doc, "下", RECT{0, 0, 40, 30}, 1);
  Group(doc, "上のグループ");
  Layer(doc, "中", RECT{5, 5, 20, 20}, 2);
  for (const char* ext : {".pvd", ".psd"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir_.File(std::string("top_group") + ext);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(path.c_str(), doc));
    std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(path.c_str());
    ASSERT_TRUE(back);
    EXPECT_NE(back->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(back->GetRootLayerGroup()));
  }
}

// The widest and the tallest canvas either format holds, painted across.
TEST_F(PsdCrossFormat, WidestAndTallestCanvasesSurviveBothFormats) {
  for (const cv::Size size : {cv::Size(30000, 2), cv::Size(3, 30000)}) {
    auto doc = CreateCXImgFile();
    doc->Init(size);
    Layer(doc, "細長い", RECT{0, 0, size.width, size.height}, 1);
    for (const char* ext : {".pvd", ".psd"}) {
      SCOPED_TRACE(std::string(ext) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::string path = dir_.File(std::string("long") + ext);
      ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(path.c_str(), doc));
      std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(path.c_str());
      ASSERT_TRUE(back);
      EXPECT_EQ(back->GetImgSize(), size);
      EXPECT_EQ(Lines(back), Lines(doc));
    }
  }
}

// A document opens with its top item selected in either format, a group
// too: the group a file ends with used to hand the selection back to the
// root, which no row shows and no tool paints on ("編集可能なレイヤーでは
// ありません"), and whose opacity the layers pane then edited for the whole
// picture.
TEST_F(PsdCrossFormat, ADocumentOpensWithItsTopItemSelected) {
  struct Case {
    const char* what;
    int groups;  // nested groups above the bottom layer, each holding a layer
  };
  for (const Case& c : {Case{"a layer on top", 0}, Case{"a group on top", 1}, Case{"nested groups on top", 2}}) {
    SCOPED_TRACE(c.what);
    auto doc = CreateCXImgFile();
    doc->Init(cv::Size(8, 6));
    Layer(doc, "下", RECT{0, 0, 8, 6}, 1);
    doc->SetSelectLayer(doc->GetRootLayerGroup());
    for (int g = 0; g < c.groups; ++g) {
      auto group = Group(doc, "グループ" + std::to_string(g));
      Layer(doc, "中" + std::to_string(g), RECT{1, 1, 3, 3}, 2 + g);
      doc->SetSelectLayer(std::static_pointer_cast<IImgLayer>(group));  // the next group goes inside
    }
    for (const char* ext : {".pvd", ".psd"}) {
      SCOPED_TRACE(ext);
      const std::string path = dir_.File(std::string("top") + ext);
      ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(path.c_str(), doc));
      std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(path.c_str());
      ASSERT_TRUE(back);
      ASSERT_EQ(Lines(back), Lines(doc));
      const std::shared_ptr<IImgLayer> top = back->GetLayerAtIndex(back->GetRootLayerGroup()->GetMaxLayerIndex());
      ASSERT_TRUE(top);
      EXPECT_EQ(NameOf(*top), c.groups ? "グループ0" : "下");
      const std::shared_ptr<IImgLayer> selected = back->GetSelectLayer().lock();
      ASSERT_TRUE(selected);
      EXPECT_TRUE(selected == top) << "selected: "
                                   << (selected == std::static_pointer_cast<IImgLayer>(back->GetRootLayerGroup())
                                           ? std::string("the root group")
                                           : NameOf(*selected));
    }
  }
}

}  // namespace
