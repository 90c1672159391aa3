// Runs fuzz_pvd's seed corpus (and the crashers kept there) through the same
// checks under the normal and the sanitizer build.
#include <gtest/gtest.h>

#include <filesystem>

#include "PvdFileChecks.h"
#include "PvdTestSupport.h"

namespace {

TEST(PvdCorpus, SeedsHoldTogether) {
  const std::filesystem::path dir = std::filesystem::path(CX_SOURCE_DIR) / "fuzz/corpus/pvd";
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    const pvdtest::Bytes bytes = ReadAllBytes(entry.path().string());
    CheckPvdFile(bytes.data(), bytes.size(), true);
    ++files;
  }
  EXPECT_GT(files, 0u) << "no seed files in " << dir;
}

}  // namespace
