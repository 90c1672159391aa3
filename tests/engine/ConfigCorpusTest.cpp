// Runs the fuzz targets' seed corpus through the same checks under the normal
// (and sanitizer) build, so a reader fault shows up without clang.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConfigFileChecks.h"
#include "TempDir.h"

namespace {

void RunCorpus(const char* name, void (*check)(const uint8_t*, std::size_t)) {
  const std::filesystem::path dir = std::filesystem::path(CX_SOURCE_DIR) / "fuzz/corpus" / name;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> bytes = ReadAllBytes(entry.path().string());
    check(bytes.data(), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0u) << "no seed files in " << dir;
}

TEST(ConfigCorpus, KeyMapSeeds) { RunCorpus("keymap", CheckKeyMapFile); }
TEST(ConfigCorpus, ParamRegisterSeeds) { RunCorpus("param_register", CheckParamRegisterFile); }

}  // namespace
