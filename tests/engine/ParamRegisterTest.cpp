/*
 * Takes a store of module, key and value strings through its little-endian binary file and back,
 * then through files that are cut short, repeat names or hold wild counts. Str and Int compose
 * file bytes by hand, so the expected layout does not depend on the store's own writer. Start
 * loads a register from the temporary folder and End writes it out, so the tests call End before
 * they compare the file or read it with a second register. Damaged input is checked twice: for
 * what the register kept, and for the copy beside it named ".bak".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SeedCorpus.h"
#include "TempDir.h"
#include "canvex/CXParamRegister.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

namespace {

class ParamRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override { OutputError::Init("test_engine", dir_.File("log").c_str(), LOG_LEVEL_0); }
  void TearDown() override { OutputError::End(); }

  // Both names must be set before Init, which reads the file. The backslash form has to resolve to
  // the same file as Path(), in a folder that may not exist yet.
  void Start(CXParamRegister& reg) {
    reg.SetStartDir(dir_.path().c_str());
    reg.SetCXParamRegisterDat(".\\config\\prm_reg.dat");
    reg.Init();
  }
  std::string Path() const { return dir_.File("config/prm_reg.dat"); }

  TempDir dir_;
  LogCapture log_;
};

// A 16-bit length, low byte first, then the characters with no terminator: "k1" becomes 2, 0, 'k',
// '1'. A length above 65535 would wrap.
void Str(std::vector<uint8_t>& b, const std::string& s) {
  b.push_back(static_cast<uint8_t>(s.size()));
  b.push_back(static_cast<uint8_t>(s.size() >> 8));
  b.insert(b.end(), s.begin(), s.end());
}

void Int(std::vector<uint8_t>& b, int32_t v) {
  // The cast to unsigned makes the shifts plain for negative values too: 3 gives 3, 0, 0, 0 and -1
  // gives four 0xFF bytes.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

TEST_F(ParamRegisterTest, MissingFileGivesEmptyStoreAndFourByteFile) {
  CXParamRegister reg;
  Start(reg);
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "can't open param register dat file"));
  char buf[16] = "untouched";
  EXPECT_FALSE(reg.ReadParam("canvex", "select_tool", buf, sizeof buf));
  EXPECT_STREQ(buf, "untouched");
  reg.End();
  // An empty store is just a module count of zero. End also had to create the config folder, since
  // nothing here does.
  EXPECT_EQ(ReadAllBytes(Path()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ParamRegisterTest, StoresInByteOrderAndRoundTrips) {
  CXParamRegister reg;
  Start(reg);
  reg.WriteParam("canvex", "select_tool", "Glidepan");
  reg.WriteParam("canvex", "select_tool", "Inkstroke");  // replaces
  reg.WriteParam("canvex", "fg_color", "-1");
  reg.WriteParam("canvexus", "k", "");
  reg.WriteParam("Canvex", "k", "upper");
  reg.End();

  std::vector<uint8_t> want;
  // The file is a module count, then for each module its name, its entry count and its key and
  // value pairs. Keys are sorted as well: "fg_color" precedes "select_tool" although it was
  // written later.
  Int(want, 3);
  Str(want, "Canvex");  // upper case first, then prefix before longer name
  Int(want, 1);
  Str(want, "k");
  Str(want, "upper");
  Str(want, "canvex");
  Int(want, 2);
  Str(want, "fg_color");
  Str(want, "-1");
  Str(want, "select_tool");
  Str(want, "Inkstroke");
  Str(want, "canvexus");
  Int(want, 1);
  Str(want, "k");
  Str(want, "");
  EXPECT_EQ(ReadAllBytes(Path()), want);
  SaveSeed("param_register", "ordered.dat", want);

  CXParamRegister again;
  Start(again);
  EXPECT_EQ(again.GetModuleMap(), reg.GetModuleMap());
  // Starts non-empty so that reading the stored empty string is seen to overwrite it, which a
  // missing key would not do.
  std::string value = "x";
  EXPECT_TRUE(again.ReadParam("canvexus", "k", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(again.ReadParam("CANVEX", "fg_color", value));  // exact match only
}

TEST_F(ParamRegisterTest, DuplicatesInFileKeepTheFirst) {
  std::vector<uint8_t> b;
  Int(b, 2);
  Str(b, "m");
  Int(b, 2);
  Str(b, "k");
  Str(b, "first");
  Str(b, "k");
  Str(b, "second");
  // The repeated module is dropped whole, not merged: its key "other" is new, yet must not appear
  // under the first "m". Repeats do not count as damage, so no backup is made.
  Str(b, "m");
  Int(b, 1);
  Str(b, "other");
  Str(b, "dropped");
  std::filesystem::create_directories(dir_.File("config"));
  WriteAllBytes(Path(), b);
  SaveSeed("param_register", "duplicates.dat", b);
  CXParamRegister reg;
  Start(reg);
  const CXParamRegister::ModuleMap want = {{"m", {{"k", "first"}}}};
  EXPECT_EQ(reg.GetModuleMap(), want);
  EXPECT_FALSE(FileExists(Path() + ".bak"));
}

TEST_F(ParamRegisterTest, TruncatedFileKeepsWhatWasReadAndTheOriginal) {
  std::vector<uint8_t> b;
  Int(b, 3);
  for (const char* m : {"a", "b"}) {
    Str(b, m);
    Int(b, 1);
    Str(b, "k");
    Str(b, "v");
  }
  Str(b, "c");
  // Two entries are promised but only k1 is complete, so module "c" must survive with that one
  // entry.
  Int(b, 2);
  Str(b, "k1");
  Str(b, "v1");
  Str(b, "k2");  // the value of k2 is missing
  std::filesystem::create_directories(dir_.File("config"));
  WriteAllBytes(Path(), b);
  SaveSeed("param_register", "cut_in_third_module.dat", b);

  CXParamRegister reg;
  Start(reg);
  const CXParamRegister::ModuleMap want = {
      {"a", {{"k", "v"}}}, {"b", {{"k", "v"}}}, {"c", {{"k1", "v1"}}}};
  EXPECT_EQ(reg.GetModuleMap(), want);
  // Exactly one message: reading stops at the first failure and does not go on to report more.
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "read param register file exception: fread"), 1u);
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "prm_reg.dat.bak"));
  EXPECT_EQ(ReadAllBytes(Path() + ".bak"), b);
  reg.End();
  EXPECT_EQ(ReadAllBytes(Path()), b);  // nothing new: the damaged file stays

  // A real change lets the same register write over the damaged file at its second End. The new
  // file holds a, b, c and d, and the backup must still be the first damaged bytes.
  reg.WriteParam("d", "k", "v");
  reg.End();
  CXParamRegister again;
  Start(again);
  EXPECT_EQ(again.GetModuleMap().size(), 4u);
  EXPECT_EQ(ReadAllBytes(Path() + ".bak"), b);
}

// A damaged file that cannot be kept as "<file>.bak" (the user was told it
// stays as it is) is not written over, though the program always stores its
// own parameters at the end.
TEST_F(ParamRegisterTest, DamagedFileWithoutBackupIsNeverWrittenOver) {
  std::vector<uint8_t> b;
  Int(b, 2);
  Str(b, "a");  // the entry count is missing
  // An older backup the user cannot write (left by a run as another user,
  // say): the damaged file cannot be kept.
  std::filesystem::create_directories(dir_.File("config"));
  WriteAllBytes(Path() + ".bak", {7});
  // Must come before Start, because the backup is attempted while loading. It relies on the test
  // user being bound by permission bits, which root is not.
  std::filesystem::permissions(Path() + ".bak", std::filesystem::perms::owner_read);
  WriteAllBytes(Path(), b);
  CXParamRegister reg;
  Start(reg);
  reg.WriteParam("canvex", "fgcolor", "-1");
  EXPECT_FALSE(reg.End());
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "param register dat file left as it was"));
  EXPECT_EQ(ReadAllBytes(Path()), b);
  EXPECT_EQ(ReadAllBytes(Path() + ".bak"), std::vector<uint8_t>{7});
}

TEST_F(ParamRegisterTest, HostileCountsAndEveryPrefix) {
  CXParamRegister full;
  Start(full);
  full.WriteParam("canvex", "fg_color", "-16777216");
  full.WriteParam("Inkstroke", "size", "12");
  full.End();
  const std::vector<uint8_t> good = ReadAllBytes(Path());

  std::vector<std::vector<uint8_t>> files;
  // Cuts the 62-byte good file to each length from 0 to 61. The empty file counts as damaged too,
  // and the whole file is left out because it would get no backup.
  for (size_t n = 0; n < good.size(); ++n) files.emplace_back(good.begin(), good.begin() + n);
  // As signed counts these are -1 and 2147483647 modules with no data behind them; the third file
  // gives module "m" an entry count of -2.
  files.push_back({0xFF, 0xFF, 0xFF, 0xFF});
  files.push_back({0xFF, 0xFF, 0xFF, 0x7F});
  files.push_back({1, 0, 0, 0, 1, 0, 'm', 0xFE, 0xFF, 0xFF, 0xFF});
  SaveSeed("param_register", "negative_entries.dat", files.back());
  for (const auto& bytes : files) {
    SCOPED_TRACE(bytes.size());
    // Without this, a backup from the previous round could stand in for the one this file should
    // produce.
    std::filesystem::remove(Path() + ".bak");
    WriteAllBytes(Path(), bytes);
    CXParamRegister reg;
    Start(reg);
    for (const auto& [module_name, table] : reg.GetModuleMap()) {
      for (const auto& [key, value] : table) {
        std::string want;
        // A cut may lose entries, but a known key that survives must have its full value, never a
        // shortened one.
        if (full.ReadParam(module_name.c_str(), key.c_str(), want)) {
          EXPECT_EQ(value, want);
        }
      }
    }
    EXPECT_EQ(ReadAllBytes(Path() + ".bak"), bytes);
  }
}

TEST_F(ParamRegisterTest, OverlongStringsAreRefused) {
  CXParamRegister reg;
  Start(reg);
  // 65535 is the most a 16-bit length can hold; 65536 would be stored as 0 and throw off
  // everything read after it.
  const std::string longest(65535, 'v');
  const std::string too_long(65536, 'v');
  EXPECT_TRUE(reg.WriteParam("m", "k", longest.c_str()));
  EXPECT_FALSE(reg.WriteParam("m", "k2", too_long.c_str()));
  EXPECT_FALSE(reg.WriteParam(too_long.c_str(), "k", "v"));
  reg.End();
  CXParamRegister again;
  Start(again);
  std::string value;
  EXPECT_TRUE(again.ReadParam("m", "k", value));
  EXPECT_EQ(value, longest);
  // The refused module name must leave nothing behind, not even an empty module.
  EXPECT_EQ(again.GetModuleMap().size(), 1u);
  char buf[256];
  EXPECT_FALSE(again.ReadParam("m", "k", buf, sizeof buf));  // does not fit the buffer
}

}  // namespace
