// The backup of a configuration file that could not be read: a copy that
// fails partway must not leave a half backup over a whole one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#include "TempDir.h"
#include "canvex/ConfigFileUtil.h"
#include "platform/Alert.h"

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

// A damaged file is never replaced silently: the user hears which file it
// was and where its backup is, or that it was left as it is.
TEST(ConfigBackup, ADamagedFileIsToldWithItsBackup) {
  using cx::config_file::Damaged;
  struct Case {
    const char* name;
    bool shipped, bak_blocked;
    Damaged result;
    const char* said;
  };
  const Case cases[] = {
      {"replaced", true, false, Damaged::kReplaced, "初期設定に戻しました"},
      {"backed up", false, false, Damaged::kBackedUp, "初期設定で続けます"},
      {"untouched", true, true, Damaged::kUntouched, "書き換えずに"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("keymap.dat"), shipped = dir.File("shipped.dat");
    WriteAll(path, "damaged");
    if (c.shipped) WriteAll(shipped, "shipped");
    // A folder where the backup would go: the backup cannot be written.
    if (c.bak_blocked) std::filesystem::create_directory(path + ".bak");
    Damaged result{};
    const std::vector<std::string> alerts = platform::GatherAlerts(
        [&] { result = cx::config_file::ReplaceDamaged(path, c.shipped ? shipped : "", "keymap dat file"); });
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find(path), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find(c.said), std::string::npos) << alerts[0];
    if (!c.bak_blocked) {
      EXPECT_NE(alerts[0].find(path + ".bak"), std::string::npos) << alerts[0];
    }
    EXPECT_EQ(ReadAll(path), c.result == Damaged::kReplaced ? "shipped" : "damaged");
  }
  // A file the program keeps for itself is backed up without a word, and a
  // list that was never configured (its path the folder) is no damaged file.
  TempDir dir;
  WriteAll(dir.File("layout.ini"), "damaged");
  EXPECT_TRUE(platform::GatherAlerts([&] {
                EXPECT_EQ(cx::config_file::ReplaceDamaged(dir.File("layout.ini"), "", "layout", false),
                          Damaged::kBackedUp);
                EXPECT_EQ(cx::config_file::ReplaceDamaged(dir.path().string(), "", "tool list"), Damaged::kUntouched);
              }).empty());
  EXPECT_EQ(ReadAll(dir.File("layout.ini.bak")), "damaged");
  EXPECT_FALSE(std::filesystem::exists(dir.path().string() + ".bak"));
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
