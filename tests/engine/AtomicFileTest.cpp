/*
 * Checks that bytes written through CXAtomicFile reach the target path only on Commit, working in
 * a fresh TempDir per test so that an entry count of 1 rules out a leftover temporary.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileIO.h"

namespace {

size_t CountFiles(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(AtomicFile, CommitReplacesTargetAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.File("t.dat");
  WriteAllBytes(path, {1, 2, 3});
  CXAtomicFile out(path);
  FILE* fp = out.Open();
  ASSERT_NE(fp, nullptr);
  // Stored low byte first, so 7 becomes {7, 0}; being shorter than the old three bytes, it would
  // also expose an uncut tail.
  WriteInt16(fp, 7);
  EXPECT_EQ(ReadAllBytes(path), (std::vector<uint8_t>{1, 2, 3}));  // old content until commit
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(ReadAllBytes(path), (std::vector<uint8_t>{7, 0}));
  EXPECT_EQ(CountFiles(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("t.dat");
  WriteAllBytes(path, {1, 2, 3});
  {
    // The inner scope runs the destructor before the checks, which then see what it leaves on
    // disk.
    CXAtomicFile out(path);
    ASSERT_NE(out.Open(), nullptr);
    WriteInt32(out.file(), 5);
  }  // destroyed without Commit
  EXPECT_EQ(ReadAllBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(CountFiles(dir.path()), 1u);
}

TEST(AtomicFile, MissingFolderFailsToOpen) {
  TempDir dir;
  CXAtomicFile out(dir.File("no/such/t.dat"));
  EXPECT_EQ(out.Open(), nullptr);
  EXPECT_FALSE(out.Commit());
}

}  // namespace
