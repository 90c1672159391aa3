// The engine between the program's folder (what ships, only read) and the
// user folders (what the user's runs write): seeding, damaged files, moved
// folders, restarts in one process and files that could not be saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "TempDir.h"
#include "canvex/CXBrush.h"
#include "canvex/CXImgBrush.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/LogCapture.h"

namespace fs = std::filesystem;

namespace {

TskPixel32 Px(uint32_t v) {
  TskPixel32 p;
  p.value = v;
  return p;
}

// Every file below a folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = {ReadAll(e.path().string()), e.last_write_time()};
  }
  return out;
}

const char* kShippedBrushList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxbrush>\r\n"
    "  <brush_group name=\"shipped one\">\r\n    <brush type=\"em\" name=\"a\" radius=\"5\"/>\r\n  </brush_group>\r\n"
    "  <brush_group name=\"shipped two\">\r\n    <brush type=\"em\" name=\"b\" radius=\"9\"/>\r\n  </brush_group>\r\n"
    "</cxbrush>\r\n";

class UserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What ships: the files a first run writes, made by a run in the program's
    // folder itself, then given recognisable contents.
    fs::create_directories(program_);
    {
      Canvex c;
      c.SetStartDirectory(program_.c_str());
      ASSERT_TRUE(c.Init(".\\config.ini", "pravelo", ".\\log"));
      c.AddColorToPalette("shipped colour", Px(0xFF112233));
      c.GetKeyMap()->AddShortCut('k', "ShippedCommand");
      c.GetCXConfig()->num_of_history = 77;
      c.End();
    }
    WriteAll((program_ / "config/brush.xml").string(), kShippedBrushList);
    fs::create_directories(program_ / "brush_texture");
    ASSERT_TRUE(cv::imwrite((program_ / "brush_texture/paper.png").string(), cv::Mat(256, 256, CV_8UC3, cv::Scalar(90, 90, 90))));
    fs::remove_all(program_ / "log");
  }

  CXFolders Folders() const {
    return CXFolders{program_.string(), (user_ / "config").string(), (user_ / "data").string(),
                     (user_ / "state").string()};
  }
  void Start(Canvex& c) {
    c.SetFolders(Folders());
    ASSERT_TRUE(c.Init(".\\config.ini", (program_ / "pravelo").c_str(), ".\\log"));
  }
  std::string BrushGroupNames(Canvex& c) {
    std::string s;
    for (const std::string& n : c.GetBrushGroupNames()) s += n + ";";
    return s;
  }

  TempDir root_;
  fs::path program_ = root_.path() / "program";
  fs::path user_ = root_.path() / "user";
  LogCapture log_;
};

TEST_F(UserFoldersTest, FirstStartSeedsSecondStartReadsAndTheProgramFolderStaysAsItWas) {
  const auto shipped = Snapshot(program_);
  {
    Canvex c;
    Start(c);
    // Seeded before anything was read.
    EXPECT_EQ(ReadAll((user_ / "config/config.ini").string()), ReadAll((program_ / "config.ini").string()));
    for (const char* f : {"config/keymap.dat", "config/prm_reg.dat", "config/tool.xml", "config/effect.xml"}) {
      EXPECT_EQ(ReadAll((user_ / "config" / f).string()), ReadAll((program_ / f).string())) << f;
    }
    for (const char* f : {"config/brush.xml", "config/palette.xml", "brush_texture/paper.png"}) {
      EXPECT_EQ(ReadAll((user_ / "data" / f).string()), ReadAll((program_ / f).string())) << f;
    }
    EXPECT_EQ(c.GetNumOfHistory(), 77u);
    EXPECT_EQ(BrushGroupNames(c), "shipped one;shipped two;");
    std::string cmd;
    EXPECT_TRUE(c.GetKeyMap()->GetShortCutCmd('k', cmd));
    EXPECT_EQ(cmd, "ShippedCommand");
    EXPECT_EQ(c.GetBrushTextureNames(), std::vector<std::string>{"paper.png"});
    // The user's own changes of this run.
    c.SetSelectPalette(0);
    c.AddColorToPalette("mine", Px(0xFF445566));
    c.GetCXConfig()->num_of_history = 55;
    c.End();
  }
  EXPECT_FALSE(fs::is_empty(user_ / "state/log"));
  {
    Canvex c;
    Start(c);
    EXPECT_EQ(c.GetNumOfHistory(), 55u);
    EXPECT_EQ(c.GetSelectPaletteSize(), 2);  // the shipped colour and the user's
    c.End();
  }
  EXPECT_NE(ReadAll((user_ / "data/config/palette.xml").string()).find("mine"), std::string::npos);
  EXPECT_EQ(ReadAll((program_ / "config/palette.xml").string()).find("mine"), std::string::npos);
  EXPECT_EQ(Snapshot(program_), shipped);  // nothing written, nothing added
}

TEST_F(UserFoldersTest, DamagedUserFilesAreKeptAndTheShippedOnesTakeTheirPlace) {
  struct Case {
    const char* file;  // below the user folder
    const char* damage;
  };
  const Case cases[] = {
      {"data/config/palette.xml", "<cxpalette><palette"},
      {"data/config/brush.xml", "<cxbrush><brush_group"},
      {"config/config/keymap.dat", "\x07\x00"},
      {"config/config/prm_reg.dat", "\xFF\xFF\xFF\xFF"},
      {"config/config/tool.xml", "<cxtool"},
  };
  {
    Canvex c;
    Start(c);  // seeds every file
    c.End();
  }
  for (const Case& k : cases) WriteAll((user_ / k.file).string(), std::string(k.damage));
  Canvex c;
  Start(c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    EXPECT_EQ(ReadAll((user_ / k.file).string() + ".bak"), std::string(k.damage));
  }
  EXPECT_EQ(c.GetSelectPaletteSize(), 1);  // the shipped palette with its colour
  EXPECT_EQ(BrushGroupNames(c), "shipped one;shipped two;");
  std::string cmd;
  EXPECT_TRUE(c.GetKeyMap()->GetShortCutCmd('k', cmd));
  EXPECT_GT(c.GetSizeOfToolGroup(), 0);
  c.End();
  EXPECT_EQ(ReadAll((user_ / "data/config/palette.xml").string()), ReadAll((program_ / "config/palette.xml").string()));
}

TEST_F(UserFoldersTest, InitEndInitStartsClean) {
  Canvex c;
  Start(c);
  c.SetSelectBrushGroup(1);
  c.End();

  Start(c);
  // The selection of the first run named a group that is gone: the first
  // group read is selected, and a brush selected now lands in a listed group.
  EXPECT_EQ(c.GetSelectBrushGroupIndex(), 0);
  c.SetSelectBrush(0);
  EXPECT_EQ(c.GetSelectBrushIndex(), 0);
  EXPECT_EQ(c.GetBrushTextureNames(), std::vector<std::string>{"paper.png"});  // not listed twice
  EXPECT_EQ(c.GetSelectPaletteSize(), 1);
  c.AddColorToPalette("after the restart", Px(0xFF00FF00));
  EXPECT_EQ(c.GetSelectPaletteSize(), 2);
  c.GetKeyMap()->DeleteShortCut('k');
  c.End();

  EXPECT_NE(ReadAll((user_ / "data/config/palette.xml").string()).find("after the restart"), std::string::npos);
  Start(c);
  std::string cmd;
  EXPECT_FALSE(c.GetKeyMap()->GetShortCutCmd('k', cmd));  // no binding left over from memory
  EXPECT_EQ(c.GetSelectPaletteSize(), 2);
  c.End();
}

TEST_F(UserFoldersTest, MovedFoldersKeepEveryImportedBrush) {
  {
    Canvex c;
    Start(c);
    c.SetSelectBrushGroup(0);
    c.LoadBrush((std::string(CX_TESTDATA_DIR) + "/abr/sample-and-pattern/src.abr").c_str());
    ASSERT_EQ(c.GetBrushSize(), 2);  // the shipped brush and the imported one
    char texture[260] = {};
    c.GetBrushTexturePath(texture, sizeof texture, c.GetBrushTextureIndex("paper.png"));
    ASSERT_TRUE(c.GetBrushAtIndex(0)->AddTexture(texture));
    c.End();
  }
  const std::string list = ReadAll((user_ / "data/config/brush.xml").string());
  EXPECT_EQ(list.find(root_.path().string()), std::string::npos) << "a path was stored absolute:\n" << list;

  const fs::path moved_program = root_.path() / "elsewhere/program";
  const fs::path moved_user = root_.path() / "elsewhere/user";
  fs::create_directories(moved_program.parent_path());
  fs::rename(program_, moved_program);
  fs::rename(user_, moved_user);
  program_ = moved_program;
  user_ = moved_user;

  Canvex c;
  Start(c);
  ASSERT_EQ(c.GetBrushSize(), 2);
  auto imported = std::dynamic_pointer_cast<CXImgBrush>(c.GetBrushAtIndex(1));
  ASSERT_TRUE(imported);
  EXPECT_TRUE(imported->HasBrushImg());
  EXPECT_TRUE(c.GetBrushAtIndex(0)->IsValidTexture());
  c.End();
}

TEST_F(UserFoldersTest, OldAbsolutePathsStillLoad) {
  // A list written by an older run names its picture by absolute path.
  const std::string picture = (root_.path() / "kept/old.cxb").string();
  fs::create_directories(root_.path() / "kept");
  {
    Canvex c;
    Start(c);
    c.SetSelectBrushGroup(0);
    c.LoadBrush((std::string(CX_TESTDATA_DIR) + "/abr/sample-and-pattern/src.abr").c_str());
    c.End();
  }
  // Move the stored picture out of the user folder and name it absolutely.
  std::string list = ReadAll((user_ / "data/config/brush.xml").string());
  const std::string stored = "config/brush_img1.cxb";
  const auto at = list.find(stored);
  ASSERT_NE(at, std::string::npos) << list;
  fs::rename(user_ / "data" / stored, picture);
  list.replace(at, stored.size(), picture);
  WriteAll((user_ / "data/config/brush.xml").string(), list);

  Canvex c;
  Start(c);
  c.SetSelectBrushGroup(0);
  EXPECT_EQ(c.GetBrushSize(), 2);
  c.End();
  EXPECT_NE(ReadAll((user_ / "data/config/brush.xml").string()).find(picture), std::string::npos);
}

TEST_F(UserFoldersTest, StartRemovesTemporariesOfSavesThatDied) {
  fs::create_directories(user_ / "data/config");
  WriteAll((user_ / "data/config/palette.xml.tmpAbC123").string(), "half a list");
  WriteAll((user_ / "data/config/notes.tmp").string(), "the user's own");
  Canvex c;
  Start(c);
  EXPECT_FALSE(fs::exists(user_ / "data/config/palette.xml.tmpAbC123"));
  EXPECT_TRUE(fs::exists(user_ / "data/config/notes.tmp"));
  c.End();
}

TEST_F(UserFoldersTest, FilesThatCouldNotBeSavedAreReported) {
  {
    Canvex c;
    Start(c);
    c.End();
    EXPECT_TRUE(c.GetUnsavedFiles().empty());
  }
  // Read-only files (the disk could as well be full).
  const std::vector<fs::path> locked = {user_ / "config/config.ini", user_ / "data/config/palette.xml",
                                        user_ / "config/config/prm_reg.dat"};
  for (const fs::path& p : locked) fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Canvex c;
  Start(c);
  c.End();
  std::vector<std::string> unsaved = c.GetUnsavedFiles();
  std::sort(unsaved.begin(), unsaved.end());
  std::vector<std::string> want;
  for (const fs::path& p : locked) want.push_back(p.string());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(unsaved, want);
}

// The program's own start directory, as it ships: a painter's first start has
// the brush in hand.
TEST(ShippedStartDirectory, AFirstStartHasTheBrushSelected) {
  TempDir user;
  Canvex c;
  c.SetFolders(CXFolders{CX_RUN_DIR, user.File("config"), user.File("data"), user.File("state")});
  ASSERT_TRUE(c.Init(".\\config.ini", CX_RUN_DIR "/pravelo", ".\\log"));
  ICXTool* tool = c.GetSelectTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->GetName(), "Inkstroke");
  c.End();
}

}  // namespace
