// The backup of a configuration file that could not be read: a copy that
// fails partway must not leave a half backup over a whole one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#include "TempDir.h"
#include "canvex/ConfigFileUtil.h"

namespace {

TEST(ConfigBackup, CopiesTheFileBesideItself) {
  TempDir dir;
  const std::string path = dir.File("prm_reg.dat");
  WriteAll(path, "a file that could not be read");
  WriteAll(path + ".bak", "an older backup");
  EXPECT_EQ(cx::config_file::KeepBackup(path), path + ".bak");
  EXPECT_EQ(ReadAll(path + ".bak"), ReadAll(path));
  EXPECT_EQ(cx::config_file::KeepBackup(dir.File("missing.dat")), "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.dat.bak")));
}

// Exits 0 when the backup is refused.
[[noreturn]] void BackUpWithFilesLimitedTo1000Bytes(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::_Exit(cx::config_file::KeepBackup(path).empty() ? 0 : 1);
}

TEST(ConfigBackupDeathTest, ACopyCutShortKeepsTheOlderBackupAndLeavesNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this test's folder
  TempDir dir;
  const std::string path = dir.File("keymap.dat");
  WriteAll(path, std::string(5000, 'k'));
  WriteAll(path + ".bak", "an older backup");
  // In a child process whose files may not grow past 1000 bytes, as on a
  // full disk: the copy fails partway.
  EXPECT_EXIT(BackUpWithFilesLimitedTo1000Bytes(path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadAll(path + ".bak"), "an older backup");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);  // the file and its older backup, no temporary
}

}  // namespace
