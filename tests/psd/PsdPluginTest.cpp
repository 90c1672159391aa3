// The plug-in as the engine uses it: found by the file-format manager in the
// start folder, loading documents into the engine's layer tree and saving
// them back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PsdPluginFixture.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/UpdateData.h"
#include "platform/Alert.h"

using namespace psd;

namespace {

// A layer over `rect` in `file` (not yet in its tree) whose pixel (x, y) is
// pixel(x, y).
template <class Pixel>
std::shared_ptr<ImgLayer> PaintedLayer(const std::shared_ptr<ImgFile>& file, const char* name,
                                       SynthFourCC code, RECT rect, Pixel pixel) {
  auto l = CreateCXImgLayer(file);
  l->Init(&rect);
  l->SetName(name);
  l->SetLayerSynthFourCC(code);
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const TskPixel32 p = pixel(x, y);
      l->SetPixel(x, y, &p);
    }
  }
  return l;
}

// A canvas-sized group in `file` (not yet in its tree) holding `children`
// bottom to top, in normal mode, with the whole-layer record the engine
// pushes when a group changes: without it the group's image is never
// composed and the group shows nothing.
std::shared_ptr<ImgLayerGroup> GroupOf(const std::shared_ptr<ImgFile>& file, const char* name,
                                       std::initializer_list<std::shared_ptr<IImgLayer>> children) {
  auto group = CreateCXImgLayerGroup(file);
  const cv::Size size = file->GetImgSize();
  const RECT canvas{0, 0, size.width, size.height};
  group->Init(&canvas);
  group->SetName(name);
  group->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  for (const auto& child : children) group->AddLayer(child);
  _UPDATE_DATA* data = group->CreateUpdateData();
  data->update_flag = UPDATE_FLAG_LAYER;
  data->whole_area = true;
  group->PushUpdateData(data);
  return group;
}

std::string NameOf(const IImgLayer& layer) {
  std::string s(static_cast<size_t>(layer.GetNameSize()) + 1, '\0');
  layer.GetName(s.data());
  s.resize(static_cast<size_t>(layer.GetNameSize()));
  return s;
}

std::string Code(unsigned int c) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(c >> (8 * i));
  return s;
}

// One line per item, bottom to top, children indented under their group:
// name (long ones shortened to their start and length), blend code,
// opacity, "hidden" when hidden.
void Describe(const IImgLayer& group, const std::string& indent, std::vector<std::string>& out) {
  for (auto item = group.GetBottomChildLayer(); item; item = item->GetOverLayer().lock()) {
    std::string name = NameOf(*item);
    if (name.size() > 100) name = name.substr(0, 3) + "..(" + std::to_string(name.size()) + ")";
    std::string line = indent + name + " " + Code(item->GetLayerSynthFourCC()) +
                       " " + std::to_string(item->GetOpacity()) + (item->IsVisible() ? "" : " hidden");
    if (item->GetLayerType() != LAYER_TYPE_GROUP) {
      const auto& layer = static_cast<const ImgLayer&>(*item);
      if (layer.IsClipWithUnderLayer()) line += " clip";
      if (layer.IsLockPixelAlpha()) line += " locked";
    }
    if (item->GetLayerType() == LAYER_TYPE_GROUP) {
      line += static_cast<const ImgLayerGroup&>(*item).IsOpen() ? " open" : " closed";
      out.push_back(line);
      Describe(*item, indent + "  ", out);
    } else {
      out.push_back(line);
    }
  }
}

// Large documents are claimed too, so that opening one says why it does
// not open.
TEST_F(PsdPlugin, TheManagerFindsThePlugin) {
  for (const char* ext : {".psd", ".PSD", ".psb", ".PSB"}) {
    EXPECT_NE(ImgFileIOMG::GetModulePath(ext).find("CXIOpsd.so"), std::string::npos) << ext;
  }
  EXPECT_NE(ImgFileIOMG::GetLoadExtFilters().find("PhotoShop(*.psd;*.psb)|*.psd;*.PSD;*.psb;*.PSB|"),
            std::string::npos);
}

TEST_F(PsdPlugin, LoadBuildsTheLayerTreeWithMaskLayersAndOneHistoryEntry) {
  TempDir dir;
  PsdDocument sample = SampleDocument();
  ASSERT_TRUE(WritePsdFile(dir.File("sample.psd"), sample, nullptr));
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(dir.File("sample.psd").c_str());
  ASSERT_TRUE(file);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(file->GetImgSize(), cv::Size(48, 40));
  ASSERT_EQ(file->GetUndoHandleSize(), 1u);
  EXPECT_STREQ(file->GetUndoHandleAt(0)->m_HandleName, "PSDファイル読み込み");

  std::vector<std::string> tree;
  Describe(*file->GetRootLayerGroup(), "", tree);
  const std::vector<std::string> expected = {
      "Background norm 255",
      "レイヤー1 mul  200",
      "レイヤー1 マスク amsk 255",
      "Group 1 norm 128 hidden open",
      "  xxx..(300) burn 255 hidden",
      "  内側のグループ norm 255 closed",
      "    ab dodg 255",
      "  empty norm 255",
      "Group 1 マスク amsk 255 hidden",
      "abc norm 255 clip locked",
  };
  EXPECT_EQ(tree, expected);

  // Pixels land at their document place; the mask layer holds the mask as
  // grey with alpha 255.
  auto root = file->GetRootLayerGroup();
  auto background = root->GetBottomChildLayer();
  auto masked = background->GetOverLayer().lock();
  auto mask = masked->GetOverLayer().lock();
  TskPixel32 px{};
  masked->GetPixel(10, 20, &px);
  const PsdLayerRecord& rec = sample.records[1];
  size_t i = static_cast<size_t>(20 - rec.rect.top) * rec.red.width + (10 - rec.rect.left);
  EXPECT_EQ(px.r, rec.red.data[i]);
  EXPECT_EQ(px.g, rec.green.data[i]);
  EXPECT_EQ(px.b, rec.blue.data[i]);
  EXPECT_EQ(px.a, rec.alpha.data[i]);
  mask->GetPixel(10, 20, &px);
  EXPECT_EQ(px.r, rec.mask->plane.data[i]);
  EXPECT_EQ(px.b, rec.mask->plane.data[i]);
  EXPECT_EQ(px.a, 255);
}

TEST_F(PsdPlugin, SaveWritesTheTreeBack) {
  PsdDocument sample = SampleDocument();
  PsdDocument back;
  ASSERT_NO_FATAL_FAILURE(SaveThroughThePlugin(sample, back));
  ASSERT_EQ(back.records.size(), sample.records.size());
  for (size_t r = 0; r < sample.records.size(); ++r) {
    SCOPED_TRACE(r);
    const PsdLayerRecord& want = sample.records[r];
    const PsdLayerRecord& got = back.records[r];
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.blend, want.blend);
    if (want.kind == PsdRecordKind::kGroupBegin) continue;
    EXPECT_EQ(got.hidden, want.hidden);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.opacity, want.opacity);
    EXPECT_EQ(got.group_open, want.group_open);
    EXPECT_EQ(got.clipping, want.clipping);
    EXPECT_EQ(got.transparency_protected, want.transparency_protected);
    ASSERT_EQ(got.mask.has_value(), want.mask.has_value());
    if (want.mask) {
      EXPECT_EQ(got.mask->IsDisabled(), want.mask->IsDisabled());
    }
    if (want.kind != PsdRecordKind::kLayer || want.rect.IsEmpty()) continue;
    // The layer was grown over the canvas; its pixels keep their place.
    bool same = true;
    for (int32_t y = want.rect.top; y < want.rect.bottom; ++y) {
      for (int32_t x = want.rect.left; x < want.rect.right; ++x) {
        size_t wi = static_cast<size_t>(y - want.rect.top) * want.red.width + (x - want.rect.left);
        size_t gi = static_cast<size_t>(y - got.rect.top) * got.red.width + (x - got.rect.left);
        same &= got.red.data[gi] == want.red.data[wi] && got.green.data[gi] == want.green.data[wi] &&
                got.blue.data[gi] == want.blue.data[wi] && got.alpha.data[gi] == want.alpha.data[wi];
      }
    }
    EXPECT_TRUE(same);
  }
  // The user mask comes back with its values at its own place.
  const PsdUserMask& want_mask = *sample.records[1].mask;
  const PsdUserMask& got_mask = *back.records[1].mask;
  for (int32_t y = want_mask.rect.top; y < want_mask.rect.bottom; ++y) {
    for (int32_t x = want_mask.rect.left; x < want_mask.rect.right; ++x) {
      ASSERT_EQ(got_mask.plane.Row(y - got_mask.rect.top)[x - got_mask.rect.left],
                want_mask.plane.Row(y - want_mask.rect.top)[x - want_mask.rect.left]);
    }
  }
}

// The merged image is the composition over transparency: transparent where
// the layers are, never the checkerboard of the display.
TEST_F(PsdPlugin, MergedImageIsTheCompositionWithoutCheckerboard) {
  PsdDocument doc;
  doc.width = 40;
  doc.height = 20;
  PsdLayerRecord layer = PixelLayer("half", {0, 0, 20, 40}, 3);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 40; ++x) layer.alpha.Row(y)[x] = x < 20 ? 255 : 0;
  }
  doc.records.push_back(layer);
  PsdDocument back;
  ASSERT_NO_FATAL_FAILURE(SaveThroughThePlugin(doc, back));
  EXPECT_EQ(back.merged_alpha, layer.alpha);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      ASSERT_EQ(back.merged_red.Row(y)[x], layer.red.Row(y)[x]);
      ASSERT_EQ(back.merged_blue.Row(y)[x], layer.blue.Row(y)[x]);
    }
  }
}

// Called without the engine's open around it, the plug-in still makes sure
// the user hears every refusal, once.
TEST_F(PsdPlugin, RefusalsSayWhatIsWrong) {
  TempDir dir;
  WriteAllBytes(dir.File("bad.psd"), {'8', 'B', 'P', 'S', 0, 1});
  CraftFile large;
  large.version = 2;
  WriteAllBytes(dir.File("large.psb"), large.Bytes());
  const std::pair<std::string, std::string> kCases[] = {
      {TestDataDir() + "/psd/16bit5x5.psd", "16-bit channels are not supported"},
      {dir.File("missing.psd"), "err = 2"},
      {dir.File("bad.psd"), "reserved bytes"},
      {dir.File("large.psb"), "large documents (PSB) are not supported"},
  };
  for (const auto& [path, reason] : kCases) {
    SCOPED_TRACE(path);
    alerts_.clear();
    EXPECT_FALSE(ImgFileIOMG::LoadImgFile(path.c_str()));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("PSDファイルの読み込みに失敗しました。"), std::string::npos);
    EXPECT_NE(alerts_[0].find(path), std::string::npos) << alerts_[0];
    EXPECT_NE(alerts_[0].find(reason), std::string::npos) << alerts_[0];
  }
}

TEST_F(PsdPlugin, EveryTestFileLoadsOrIsRefused) {
  const char* kFiles[] = {"0layers.psd", "1layer.psd", "2layers.psd", "empty-group.psd",
                          "group.psd", "hidden-groups.psd", "hidden-layer.psd", "mask.psd",
                          "mask-disabled.psd", "mask_parameters.psd", "masks3.psd",
                          "transparentbg-gimp.psd", "blend-modes/pass-through.psd",
                          "blend-modes/group-divider-blend-mode.psd", "colormodes/4x4_8bit_rgba.psd"};
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile((TestDataDir() + "/psd/" + name).c_str());
    ASSERT_TRUE(file);
    EXPECT_GT(file->GetLayerSize(), 0);
  }
  EXPECT_TRUE(alerts_.empty());
}

// A mask layer made in the engine, with its own alpha and opacity, and a
// hidden one: saved through the plug-in and opened again, the picture is the
// same to the byte (the mask values go into the file's masks, the hidden one
// as a disabled mask).
TEST_F(PsdPlugin, MaskLayersSaveAsTheMasksTheyShow) {
  auto compose = [](const std::shared_ptr<ImgFile>& f) {
    auto root = f->GetRootLayerGroup();
    root->PushUpdateData([&] {
      _UPDATE_DATA* d = root->CreateUpdateData();
      d->whole_area = true;
      return d;
    }());
    RECT changed;
    f->LockUpdateData();
    f->Update(nullptr, &changed);
    f->ClearUpdateData();
    f->UnlockUpdateData();
    cv::Mat out(f->GetImgSize(), CV_8UC4, cv::Scalar::all(0));
    root->BltRectSynthPixel(&out, 0, 0, 0, 0, out.cols, out.rows);
    return out;
  };
  std::shared_ptr<ImgFile> file = CreateCXImgFile();
  ASSERT_TRUE(file->Init(cv::Size(40, 30)));
  auto root = file->GetRootLayerGroup();
  auto add = [&](const char* name, SynthFourCC code, RECT rect, auto pixel) {
    auto l = PaintedLayer(file, name, code, rect, pixel);
    root->AddLayer(l);
    return l;
  };
  auto paint = [](int x, int y) { return tskPixel32(uint8_t(x * 6), uint8_t(y * 8), 200, 255); };
  auto grey = [](int x, int y) {
    return tskPixel32(uint8_t(x * 7), 255, uint8_t(x * 7 + 9), uint8_t(255 - y * 5));
  };
  add("under", SYNTH_FOURCC_NORM, RECT{0, 0, 40, 30}, paint);
  add("under mask", SYNTH_FOURCC_AMSK, RECT{4, 3, 36, 27}, grey)->SetOpacity(0.6);
  add("top", SYNTH_FOURCC_NORM, RECT{0, 0, 20, 30}, paint);
  add("top mask", SYNTH_FOURCC_AMSK, RECT{0, 0, 40, 30}, grey)->SetVisible(false);
  const cv::Mat before = compose(file);

  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("masks.psd").c_str(), file));
  file->Close();
  std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("masks.psd").c_str());
  ASSERT_TRUE(again);
  const cv::Mat after = compose(again);
  cv::Mat diff;
  cv::absdiff(before, after, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
  PsdDocument saved;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir_.File("masks.psd"), saved, result)) << result.message;
  ASSERT_EQ(saved.records.size(), 2u);
  EXPECT_FALSE(saved.records[0].mask->IsDisabled());
  EXPECT_TRUE(saved.records[1].mask->IsDisabled());
  again->Close();
}

// A mask layer white all round its edge is stored as the compact mask Photoshop
// writes (default colour white, only the part that differs) only when the
// layers it masks show nothing outside it, since the default colour then
// stands for everything outside; otherwise as the whole mask layer over
// black. The masked layer's or group's picture comes back to the byte.
TEST_F(PsdPlugin, AMaskWhiteAtItsEdgeIsCompactOnlyWhereNothingShowsBeyondIt) {
  const RECT mask_rect{10, 8, 30, 24};
  struct Case {
    const char* what;
    RECT painted;    // where the masked layer has pixels with alpha > 0
    bool in_group;   // the masked item is a group holding that layer
    bool compact;
  };
  for (const Case k : {Case{"pixels all over", RECT{0, 0, 40, 30}, false, false},
                       Case{"pixels inside it only", RECT{12, 10, 28, 20}, false, true},
                       Case{"one column beyond it on the right", RECT{10, 8, 31, 24}, false, false},
                       Case{"one row beyond it below", RECT{10, 8, 30, 25}, false, false},
                       Case{"pixels in the last columns only", RECT{34, 8, 40, 24}, false, false},
                       Case{"a group, one column beyond it on the left", RECT{9, 8, 30, 24}, true, false},
                       Case{"a group, one row beyond it above", RECT{10, 7, 30, 24}, true, false},
                       Case{"a group with pixels just inside it", RECT{10, 8, 30, 24}, true, true}}) {
    SCOPED_TRACE(k.what);
    std::shared_ptr<ImgFile> file = CreateCXImgFile();
    ASSERT_TRUE(file->Init(cv::Size(40, 30)));
    auto root = file->GetRootLayerGroup();
    auto layer = [&](const char* name, SynthFourCC code, RECT rect, auto pixel) {
      return PaintedLayer(file, name, code, rect, pixel);
    };
    // The masked layer spans the canvas; only `painted` holds pixels.
    auto masked = layer("masked", SYNTH_FOURCC_NORM, RECT{0, 0, 40, 30}, [&](int x, int y) {
      const bool in = x >= k.painted.left && x < k.painted.right && y >= k.painted.top && y < k.painted.bottom;
      return tskPixel32(uint8_t(x * 6), uint8_t(y * 8), 200, in ? 255 : 0);
    });
    if (k.in_group) {
      root->AddLayer(GroupOf(file, "group", {masked}));
    } else {
      root->AddLayer(masked);
    }
    // White at the mask layer's edge, darker inside.
    root->AddLayer(layer("mask", SYNTH_FOURCC_AMSK, mask_rect, [&](int x, int y) {
      const bool inner = x >= 14 && x < 20 && y >= 12 && y < 18;
      const auto v = static_cast<uint8_t>(inner ? 40 + x : 255);
      return tskPixel32(v, v, v, 255);
    }));
    const cv::Mat before = ComposeDocument(file);
    // A group the engine never composed would show nothing here.
    if (k.in_group) {
      ASSERT_GT(cv::countNonZero(before.reshape(1)), 0);
    }

    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("edge.psd").c_str(), file));
    PsdDocument saved;
    PsdReadResult result;
    ASSERT_TRUE(ReadPsdFile(dir_.File("edge.psd"), saved, result)) << result.message;
    const std::optional<PsdUserMask>& mask = saved.records.back().mask;
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->default_color, k.compact ? 255 : 0);
    EXPECT_EQ(mask->rect, k.compact ? (PsdRect{12, 14, 18, 20}) : (PsdRect{8, 10, 24, 30}));
    file->Close();
    std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("edge.psd").c_str());
    ASSERT_TRUE(again);
    cv::Mat diff;
    cv::absdiff(before, ComposeDocument(again), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    again->Close();
  }
}

// Groups under alpha-mask layers as a painter builds them: the group's own
// opacity and mode, a mask with its own alpha and opacity reaching past the
// canvas, nested masked groups, a group reaching past the canvas, a hidden
// mask. Saved through the plug-in and opened again, the tree and the picture
// are the same to the byte; ag-psd reads the file's group masks as we do.
TEST_F(PsdPlugin, GroupsUnderMaskLayersComeBackToTheByte) {
  using File = std::shared_ptr<ImgFile>;
  auto paint = [](int x, int y) {
    return tskPixel32(uint8_t(x * 6), uint8_t(y * 8), 200, uint8_t(x < 20 ? 255 : 90 + x));
  };
  auto backdrop = [](int x, int y) { return tskPixel32(uint8_t(250 - x * 3), 180, uint8_t(y * 7), 255); };
  // Grey falling to the right, alpha falling downwards: mask values all
  // between 0 and 255.
  auto grey = [](int x, int y) {
    const auto v = static_cast<uint8_t>(std::clamp(255 - x * 9, 0, 255));
    return tskPixel32(v, uint8_t(255 - y), v, uint8_t(std::clamp(255 - y * 6, 0, 255)));
  };
  // White at the edge of the rectangle {8, 6, 32, 24}, grey inside.
  auto white_edge = [](int x, int y) {
    const bool inner = x >= 12 && x < 26 && y >= 10 && y < 20;
    const auto v = static_cast<uint8_t>(inner ? 30 + 5 * x : 255);
    return tskPixel32(v, v, v, 255);
  };
  const RECT canvas{0, 0, 40, 30};
  struct Case {
    const char* what;
    std::function<void(const File&)> build;
    std::vector<std::string> tree;  // as read back
  };
  const Case cases[] = {
      {"a group at half opacity in multiply under a mask with alpha and opacity, past the canvas",
       [&](const File& f) {
         auto root = f->GetRootLayerGroup();
         root->AddLayer(PaintedLayer(f, "backdrop", SYNTH_FOURCC_NORM, canvas, backdrop));
         auto group = GroupOf(f, "group", {PaintedLayer(f, "painted", SYNTH_FOURCC_NORM, RECT{2, 2, 38, 28}, paint)});
         group->SetOpacity(static_cast<unsigned char>(127));
         group->SetLayerSynthFourCC(SYNTH_FOURCC_MUL);
         root->AddLayer(group);
         auto mask = PaintedLayer(f, "m", SYNTH_FOURCC_AMSK, RECT{-6, -4, 26, 20}, grey);
         mask->SetOpacity(0.7);
         root->AddLayer(mask);
       },
       {"backdrop norm 255", "group mul  127 open", "  painted norm 255", "group マスク amsk 255"}},
      {"nested groups each under its own mask",
       [&](const File& f) {
         auto root = f->GetRootLayerGroup();
         root->AddLayer(PaintedLayer(f, "backdrop", SYNTH_FOURCC_NORM, canvas, backdrop));
         auto inner = GroupOf(f, "inner", {PaintedLayer(f, "painted", SYNTH_FOURCC_NORM, RECT{10, 8, 30, 24}, paint)});
         root->AddLayer(GroupOf(f, "outer",
                                {inner, PaintedLayer(f, "m", SYNTH_FOURCC_AMSK, RECT{8, 6, 32, 24}, white_edge),
                                 PaintedLayer(f, "loose", SYNTH_FOURCC_NORM, RECT{0, 20, 40, 30}, paint)}));
         root->AddLayer(PaintedLayer(f, "m", SYNTH_FOURCC_AMSK, RECT{4, 0, 40, 30}, grey));
       },
       {"backdrop norm 255", "outer norm 255 open", "  inner norm 255 open", "    painted norm 255",
        "  inner マスク amsk 255", "  loose norm 255", "outer マスク amsk 255"}},
      {"a group reaching past the canvas under a mask white at its edge",
       [&](const File& f) {
         auto root = f->GetRootLayerGroup();
         root->AddLayer(GroupOf(f, "group", {PaintedLayer(f, "wide", SYNTH_FOURCC_NORM, RECT{-10, -8, 50, 38}, paint)}));
         root->AddLayer(PaintedLayer(f, "m", SYNTH_FOURCC_AMSK, RECT{8, 6, 32, 24}, white_edge));
       },
       {"group norm 255 open", "  wide norm 255", "group マスク amsk 255"}},
      {"a hidden mask over a group",
       [&](const File& f) {
         auto root = f->GetRootLayerGroup();
         root->AddLayer(PaintedLayer(f, "backdrop", SYNTH_FOURCC_NORM, canvas, backdrop));
         root->AddLayer(GroupOf(f, "group", {PaintedLayer(f, "painted", SYNTH_FOURCC_NORM, canvas, paint)}));
         auto mask = PaintedLayer(f, "m", SYNTH_FOURCC_AMSK, RECT{8, 6, 32, 24}, grey);
         mask->SetVisible(false);
         root->AddLayer(mask);
       },
       {"backdrop norm 255", "group norm 255 open", "  painted norm 255", "group マスク amsk 255 hidden"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    File file = CreateCXImgFile();
    ASSERT_TRUE(file->Init(cv::Size(40, 30)));
    k.build(file);
    const cv::Mat before = ComposeDocument(file);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("groups.psd").c_str(), file));
    file->Close();
    ExpectAgPsdReadsAsWeDo(dir_.File("groups.psd"));

    File again = ImgFileIOMG::LoadImgFile(dir_.File("groups.psd").c_str());
    ASSERT_TRUE(again);
    std::vector<std::string> tree;
    Describe(*again->GetRootLayerGroup(), "", tree);
    EXPECT_EQ(tree, k.tree);
    cv::Mat diff;
    cv::absdiff(before, ComposeDocument(again), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    again->Close();
  }
}

// Two alpha-mask layers one over the other: the lower one masks the item
// below it and the upper one masks only the lower one, which shows nothing,
// so the upper one changes nothing. The file keeps the lower one's mask
// (hidden, it is a disabled mask and the item shows unmasked) and leaves the
// upper one out, saying so; the picture comes back to the byte.
TEST_F(PsdPlugin, AMaskLayerOverAnotherMasksNothingAndIsLeftOut) {
  auto paint = [](int x, int y) { return tskPixel32(uint8_t(x * 6), uint8_t(y * 8), 200, 255); };
  auto white = [](int, int) { return tskPixel32(255, 255, 255, 255); };
  struct Case {
    const char* what;
    bool in_group;      // the masked item is a group holding the painted layer
    bool lower_hidden;  // the lower mask layer is hidden
  };
  for (const Case k : {Case{"a layer", false, false}, Case{"a layer, the lower mask hidden", false, true},
                       Case{"a group", true, false}, Case{"a group, the lower mask hidden", true, true}}) {
    SCOPED_TRACE(k.what);
    std::shared_ptr<ImgFile> file = CreateCXImgFile();
    ASSERT_TRUE(file->Init(cv::Size(40, 30)));
    auto root = file->GetRootLayerGroup();
    auto painted = PaintedLayer(file, "painted", SYNTH_FOURCC_NORM, RECT{0, 0, 40, 30}, paint);
    if (k.in_group) {
      root->AddLayer(GroupOf(file, "group", {painted}));
    } else {
      root->AddLayer(painted);
    }
    // The lower mask lets the left half show, the upper one the top half.
    auto lower = PaintedLayer(file, "lower", SYNTH_FOURCC_AMSK, RECT{0, 0, 20, 30}, white);
    lower->SetVisible(!k.lower_hidden);
    root->AddLayer(lower);
    root->AddLayer(PaintedLayer(file, "upper", SYNTH_FOURCC_AMSK, RECT{0, 0, 40, 15}, white));
    const cv::Mat before = ComposeDocument(file);
    ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("two.psd").c_str(), file));
    file->Close();
    EXPECT_EQ(log_->Count(LOG_LEVEL_1, "alpha-mask layer over another one masks nothing, not written: upper"), 1u);
    log_->Clear();

    std::shared_ptr<ImgFile> again = ImgFileIOMG::LoadImgFile(dir_.File("two.psd").c_str());
    ASSERT_TRUE(again);
    std::vector<std::string> tree;
    Describe(*again->GetRootLayerGroup(), "", tree);
    const std::string mask = std::string(k.in_group ? "group" : "painted") + " マスク amsk 255" +
                             (k.lower_hidden ? " hidden" : "");
    EXPECT_EQ(tree.back(), mask);
    cv::Mat diff;
    cv::absdiff(before, ComposeDocument(again), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    again->Close();
  }
}

}  // namespace
