#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SeedCorpus.h"
#include "TempDir.h"
#include "canvex/CXKeyMap.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

namespace {

// The default key map as stored: 10 header bytes, four shortcuts and three
// tool shifts, each ascending by key code.
std::vector<uint8_t> DefaultKeyMapBytes() {
  std::vector<uint8_t> b = {2, 0, 4, 0, 0, 0, 3, 0, 0, 0};
  auto entry = [&b](uint32_t key, const std::string& name) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(key >> (8 * i)));
    b.push_back(static_cast<uint8_t>(name.size()));
    b.push_back(0);
    b.insert(b.end(), name.begin(), name.end());
  };
  entry(104, "Sidewend");
  entry(118, "Topwend");
  entry(32889, "Forestep");
  entry(32890, "Backstep");
  entry(32, "Glidepan");
  entry(98, "Inkstroke");
  entry(8210, "Tintsip");
  return b;
}

class KeyMapTest : public ::testing::Test {
 protected:
  void SetUp() override { OutputError::Init("test_engine", dir_.File("log").c_str(), LOG_LEVEL_0); }
  void TearDown() override { OutputError::End(); }

  // The configured name uses the stored "\\" form and a folder that does not
  // exist yet.
  void Start(CXKeyMap& map) {
    map.SetStartDir(dir_.path().c_str());
    map.SetCXKeyMapDat(".\\config\\keymap.dat");
    map.Init();
  }
  std::string Path() const { return dir_.File("config/keymap.dat"); }
  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir_.File("config"));
    WriteAllBytes(Path(), bytes);
  }

  TempDir dir_;
  LogCapture log_;
};

TEST_F(KeyMapTest, MissingFileGivesDefaultsWrittenAtEnd) {
  CXKeyMap map;
  Start(map);
  EXPECT_TRUE(map.IsChanged());
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_0, "can't open keymap dat file. create default keymap"));
  std::string name;
  EXPECT_TRUE(map.GetShortCutCmd(CX_KEY_CTRL | 'z', name));
  EXPECT_EQ(name, "Backstep");
  EXPECT_TRUE(map.GetToolShiftName(' ', name));
  EXPECT_EQ(name, "Glidepan");
  map.End();  // also creates the missing config folder
  const std::vector<uint8_t> bytes = ReadAllBytes(Path());
  EXPECT_EQ(bytes.size(), 107u);
  EXPECT_EQ(bytes, DefaultKeyMapBytes());
  SaveSeed("keymap", "default.dat", bytes);
  EXPECT_FALSE(FileExists(Path() + ".bak"));
}

TEST_F(KeyMapTest, GoodFileIsReadAndNotRewrittenWhenUnchanged) {
  WriteFile(DefaultKeyMapBytes());
  CXKeyMap map;
  Start(map);
  EXPECT_FALSE(map.IsChanged());
  EXPECT_EQ(map.GetShortCutTable().size(), 4u);
  EXPECT_EQ(map.GetToolShiftKey("Tintsip"), CX_KEY_ALT | 0x12);
  std::filesystem::remove(Path());
  map.End();
  EXPECT_FALSE(FileExists(Path()));  // nothing written
}

TEST_F(KeyMapTest, BindingRules) {
  CXKeyMap map;
  Start(map);
  // An existing binding wins over a new one, and the file keeps it.
  map.AddShortCut('h', "Other");
  map.AddShortCut('x', "Sidewend");
  EXPECT_EQ(map.GetShortCutKey("Sidewend"), uint32_t{'h'});  // the lower of two keys
  EXPECT_EQ(map.GetShortCutKey("Nothing"), CX_KEY_NONE);
  map.DeleteShortCut("Sidewend");  // removes 'h' only
  EXPECT_EQ(map.GetShortCutKey("Sidewend"), uint32_t{'x'});
  map.DeleteShortCut(uint32_t{'v'});
  map.DeleteToolShift("Inkstroke");
  map.End();

  SaveSeed("keymap", "edited.dat", ReadAllBytes(Path()));
  CXKeyMap again;
  Start(again);
  const CXKeyMap::KeyTable shortcuts = {{'x', "Sidewend"}, {0x8079, "Forestep"}, {0x807A, "Backstep"}};
  const CXKeyMap::KeyTable tool_shifts = {{' ', "Glidepan"}, {0x2012, "Tintsip"}};
  EXPECT_EQ(again.GetShortCutTable(), shortcuts);
  EXPECT_EQ(again.GetToolShiftTable(), tool_shifts);
}

TEST_F(KeyMapTest, BufferLookupNeedsRoomForTheTerminator) {
  CXKeyMap map;
  Start(map);
  char buf[9] = "unused";
  EXPECT_FALSE(map.GetShortCutCmd('h', buf, 8));  // "Sidewend" needs 9
  EXPECT_STREQ(buf, "unused");
  EXPECT_TRUE(map.GetShortCutCmd('h', buf, 9));
  EXPECT_STREQ(buf, "Sidewend");
  EXPECT_FALSE(map.GetToolShiftName('q', buf, sizeof buf));
}

TEST_F(KeyMapTest, LongNamesRoundTripAndOverlongAreRefused) {
  CXKeyMap map;
  Start(map);
  const std::string longest(65535, 'n');
  EXPECT_TRUE(map.AddShortCut('l', longest.c_str()));
  EXPECT_FALSE(map.AddToolShift('m', std::string(65536, 'n').c_str()));
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "longer than 65535"));
  map.End();
  CXKeyMap again;
  Start(again);
  std::string name;
  EXPECT_TRUE(again.GetShortCutCmd('l', name));
  EXPECT_EQ(name, longest);
  EXPECT_FALSE(again.GetToolShiftName('m', name));
}

// Every damaged file: WARNING, defaults, the file kept as .bak and left in
// place until the user changes a binding.
TEST_F(KeyMapTest, DamagedFilesGiveDefaultsAndAreKept) {
  std::vector<std::vector<uint8_t>> files;
  const std::vector<uint8_t> good = DefaultKeyMapBytes();
  for (size_t n = 0; n < good.size(); ++n) files.emplace_back(good.begin(), good.begin() + n);
  files.push_back({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});          // version 1
  files.push_back({2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});  // negative count
  files.push_back({2, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});  // huge count, no entries
  files.push_back({2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0, 0, 0xFF, 0xFF, 'x'});  // long name cut off
  SaveSeed("keymap", "version1.dat", files[good.size()]);
  SaveSeed("keymap", "negative_count.dat", files[good.size() + 1]);
  SaveSeed("keymap", "cut_in_entry.dat", files[50]);

  for (const auto& bytes : files) {
    SCOPED_TRACE(bytes.size());
    std::filesystem::remove(Path() + ".bak");
    WriteFile(bytes);
    log_.Clear();
    CXKeyMap map;
    Start(map);
    EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "invalid format keymap dat file"));
    EXPECT_EQ(map.GetShortCutTable().size(), 4u);
    EXPECT_EQ(map.GetToolShiftTable().size(), 3u);
    EXPECT_EQ(ReadAllBytes(Path() + ".bak"), bytes);
    EXPECT_TRUE(map.End());
    // The defaults take the damaged file's place: the next start reads them
    // and finds nothing damaged to report and back up again.
    EXPECT_EQ(ReadAllBytes(Path()), good);
    log_.Clear();
    CXKeyMap again;
    Start(again);
    EXPECT_FALSE(log_.Contains(LOG_LEVEL_1, "invalid format keymap dat file"));
    EXPECT_FALSE(again.IsChanged());
    EXPECT_EQ(ReadAllBytes(Path() + ".bak"), bytes);
  }

  CXKeyMap map;
  Start(map);
  map.DeleteShortCut(uint32_t{'h'});
  map.End();
  EXPECT_EQ(ReadAllBytes(Path()).size(), 107u - 14u);  // the user's change is written
}

// A damaged file that cannot be kept as "<file>.bak" (the user was told it
// stays as it is) is not written over, not even with a change of the run.
TEST_F(KeyMapTest, DamagedFileWithoutBackupIsNeverWrittenOver) {
  const std::vector<uint8_t> damaged = {2, 0, 1, 0, 0, 0};  // ends inside the header
  WriteFile(damaged);
  // An older backup the user cannot write (left by a run as another user,
  // say): the damaged file cannot be kept.
  WriteAllBytes(Path() + ".bak", {7});
  std::filesystem::permissions(Path() + ".bak", std::filesystem::perms::owner_read);
  CXKeyMap map;
  Start(map);
  EXPECT_EQ(map.GetShortCutTable().size(), 4u);  // the defaults, for this run
  map.AddShortCut(0x8068, "Sidewend");
  EXPECT_FALSE(map.End());  // the change is lost, and said to be
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "keymap dat file left as it was"));
  EXPECT_EQ(ReadAllBytes(Path()), damaged);
  EXPECT_EQ(ReadAllBytes(Path() + ".bak"), std::vector<uint8_t>{7});
}

TEST_F(KeyMapTest, UnwritableTargetKeepsTablesAndDoesNotCrash) {
  WriteAllBytes(dir_.File("config"), {1});  // a file where the folder should be
  CXKeyMap map;
  Start(map);
  map.End();
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "can't open keymap dat file"));
  EXPECT_TRUE(map.IsChanged());  // still unsaved
  EXPECT_EQ(map.GetShortCutTable().size(), 4u);
}

}  // namespace
