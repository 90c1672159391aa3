// Documents written by other programs, opened, saved as the native format
// and as Photoshop documents and opened again: each keeps its layers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PsdPluginFixture.h"
#include "canvex/CXIOPvd.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"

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

}  // namespace
