// The program's own user files seeded at the first start.

#include <sys/stat.h>

#include <filesystem>

#include "AppFolders.h"
#include "GuiFixture.h"
#include "canvex/LogCapture.h"
#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;

using AppFoldersTest = GuiFixture;

TEST_F(AppFoldersTest, TheSizeTemplatesAreSeededWholeAsTheUsersFileAndNeverReplaced) {
  fs::create_directories(dir_.File("program"));
  const std::string shipped = dir_.File("program/size_template.ini");
  const std::string templates = "[general]\nnum_of_template=0\n" + std::string(70000, ';') + "\n";
  WriteAll(shipped, templates);
  ASSERT_EQ(::chmod(shipped.c_str(), 0444), 0);  // as installed
  const CXFolders folders{dir_.File("program"), dir_.File("user/config"), dir_.File("user/data"),
                          dir_.File("user/state")};
  const std::string mine = SizeTemplateFile(folders);

  LogCapture log;
  SeedGuiFiles(folders);
  EXPECT_EQ(ReadAll(mine), templates);
  EXPECT_FALSE(platform::IsReadOnlyFile(mine));
  // Written as every seeded user file is (whole, synced, then renamed in place),
  // which the log names.
  EXPECT_TRUE(log.Contains(LOG_LEVEL_0, "user file seeded from the program's folder: " + mine));
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.config), fs::directory_iterator()), 1);

  WriteAll(mine, "the user's own");
  SeedGuiFiles(folders);
  EXPECT_EQ(ReadAll(mine), "the user's own");
}

}  // namespace
