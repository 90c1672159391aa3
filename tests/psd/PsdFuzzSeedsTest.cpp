// Writes the seeds of fuzz_psd when CX_SEED_CORPUS_DIR names the corpus root.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PsdTestSupport.h"
#include "PsdWriter.h"

using namespace psd;

namespace {

TEST(PsdFuzzSeeds, WriteWhenAsked) {
  const char* root = std::getenv("CX_SEED_CORPUS_DIR");
  if (!root) GTEST_SKIP() << "CX_SEED_CORPUS_DIR not set";
  const std::string dir = std::string(root) + "/psd";
  std::filesystem::create_directories(dir);

  PsdDocument sample = SampleDocument();
  ASSERT_TRUE(WritePsdFile(dir + "/sample.psd", sample, nullptr));
  PsdDocument flat;
  flat.width = 5;
  flat.height = 3;
  flat.merged_red = PatternPlane(5, 3, 1);
  flat.merged_green = flat.merged_blue = flat.merged_alpha = flat.merged_red;
  ASSERT_TRUE(WritePsdFile(dir + "/flat.psd", flat, nullptr));

  // Another writer's layout: no section blocks, a user mask with its own
  // rectangle, unused channels, an unpadded Unicode name.
  CraftFile f;
  CraftRecord layer;
  layer.rect = {0, 0, 4, 4};
  layer.channels = SolidLayerChannels(layer.rect, 1, 2, 3, 200);
  layer.mask_data.assign(36, 0);
  layer.mask_data[11] = 2;  // bottom
  layer.mask_data[15] = 2;  // right
  layer.channels.push_back(SolidChannel(-2, 2, 2, 9));
  layer.channels.push_back(SolidChannel(3, 4, 4, 9));
  layer.pascal_name = "mask";
  layer.blocks = UnicodeNameBlock(u"マスク");
  CraftRecord divider;
  divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
  divider.flags = 0x18;
  divider.pascal_name = "</Layer group>";
  CraftRecord group = divider;
  group.pascal_name = "group";
  f.records = {divider, layer, group};
  WriteAllBytes(dir + "/crafted.psd", f.Bytes());
}

}  // namespace
