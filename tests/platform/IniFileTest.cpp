/*
 * Checks how ini text is read, changed and told apart from other data. The fixture names one
 * config.ini in a temporary folder: Write puts exact bytes there, the function under test works on
 * the path, and Read returns the raw bytes, so line ends, spacing and spelling are compared as
 * well as values. The file does not exist until something writes it, which some tests rely on. The
 * check for ini text works on strings alone and needs no fixture.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "NoiseBytes.h"
#include "TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public testing::Test {
 protected:
  // ASSERT_TRUE leaves only this helper when it fails; the failure is recorded, but the calling
  // test runs on.
  void Write(const std::string& text) { ASSERT_TRUE(platform::AtomicFile::WriteWhole(path_, text)); }
  // A file that cannot be read gives an empty string.
  std::string Read() const {
    std::string s;
    platform::ReadWholeFile(path_, s);
    return s;
  }
  TempDir tmp_;
  const fs::path dir_ = tmp_.path();
  const std::string path_ = (dir_ / "config.ini").string();
};

// Shared sample with CRLF ends, blanks around one equals sign, a quoted value, and the same key in
// two sections with different values.
const char kConfig[] =
    "; settings\r\n"
    "[Canvexus]\r\n"
    "effect_xml = .\\config\\effect.xml\r\n"
    "num_of_history=30\r\n"
    "quoted=\"  spaced  \"\r\n"
    "\r\n"
    "[other]\r\n"
    "num_of_history=5\r\n";

TEST_F(IniFileTest, ReadsCaseInsensitivelyWithDefaults) {
  Write(kConfig);
  using platform::GetIniInt;
  using platform::GetIniString;
  // Section and key are found whatever their case, and the blanks around the equals sign are not
  // part of the value.
  EXPECT_EQ(GetIniString(path_, "canvexus", "EFFECT_XML", "d"), ".\\config\\effect.xml");
  // The quotes are dropped, but the blanks they protect stay.
  EXPECT_EQ(GetIniString(path_, "canvexus", "quoted", "d"), "  spaced  ");
  EXPECT_EQ(GetIniString(path_, "canvexus", "missing", "dflt"), "dflt");
  EXPECT_EQ(GetIniString(path_, "nosection", "num_of_history", "dflt"), "dflt");
  EXPECT_EQ(GetIniInt(path_, "CANVEXUS", "num_of_history", 7), 30);
  // Only the named section is searched: 5 here, 30 in the section above.
  EXPECT_EQ(GetIniInt(path_, "other", "num_of_history", 7), 5);
  EXPECT_EQ(GetIniInt(path_, "other", "missing", 7), 7);
  EXPECT_EQ(GetIniString((dir_ / "none.ini").string(), "a", "b", "dflt"), "dflt");
  EXPECT_EQ(GetIniInt((dir_ / "none.ini").string(), "a", "b", -3), -3);
}

TEST_F(IniFileTest, IntegersParseLikeTheOriginal) {
  Write("[s]\na=-16777216\nb= 12abc\nc=abc\nd=\ne=4294967295\nf=+8\n");
  // The default 99 is never returned here, because every key exists: a value without leading
  // digits, even an empty one, counts as 0. Reading stops at the first character that is no digit,
  // so 12abc gives 12, and 4294967295 (2^32 - 1) wraps to -1 in 32 bits.
  const std::pair<const char*, int> cases[] = {
      {"a", -16777216}, {"b", 12}, {"c", 0}, {"d", 0}, {"e", -1}, {"f", 8}};
  for (const auto& [key, value] : cases) {
    EXPECT_EQ(platform::GetIniInt(path_, "s", key, 99), value) << key;
  }
}

TEST_F(IniFileTest, LongValueIsCut) {
  std::string long_value(400, 'x');
  Write("[s]\nk=" + long_value + "\n");
  EXPECT_EQ(platform::GetIniString(path_, "s", "k", ""), std::string(platform::kIniValueMax, 'x'));
  // A default is held to the same limit as a value from the file.
  EXPECT_EQ(platform::GetIniString(path_, "s", "none", long_value).size(), platform::kIniValueMax);
  // 86 three-byte characters are 258 bytes; the 87th would cross the limit.
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "あ";
  Write("[s]\nk=" + kana + "\n");
  // The cut falls back to the end of the last whole character, 86 * 3 = 258 bytes, instead of
  // leaving part of one.
  EXPECT_EQ(platform::GetIniString(path_, "s", "k", ""), kana.substr(0, 258));
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsTheRest) {
  Write(kConfig);
  // The key is found without regard to case, but the file keeps its own spelling, and the key of
  // the same name under [other] is left alone.
  ASSERT_TRUE(platform::WriteIniString(path_, "CANVEXUS", "NUM_OF_HISTORY", "-1"));
  EXPECT_EQ(Read(),
            "; settings\r\n"
            "[Canvexus]\r\n"
            "effect_xml = .\\config\\effect.xml\r\n"
            "num_of_history=-1\r\n"
            "quoted=\"  spaced  \"\r\n"
            "\r\n"
            "[other]\r\n"
            "num_of_history=5\r\n");
  EXPECT_EQ(platform::GetIniInt(path_, "canvexus", "num_of_history", 0), -1);
}

TEST_F(IniFileTest, WriteAddsKeysAndSections) {
  // LF ends, a blank line between the sections and no end on the last line, so each write below
  // meets a different edge.
  Write("[a]\nx=1\n\n[b]\ny=2");
  ASSERT_TRUE(platform::WriteIniString(path_, "a", "new", "v"));
  ASSERT_TRUE(platform::WriteIniString(path_, "b", "z", "3"));
  ASSERT_TRUE(platform::WriteIniString(path_, "c", "k", "w"));
  // The new key of [a] goes before the blank line that closes the section, y=2 gets its missing
  // line end before z=3 follows, and the unknown section is added at the end. The LF ends of the
  // file are kept.
  EXPECT_EQ(Read(), "[a]\nx=1\nnew=v\n\n[b]\ny=2\nz=3\n[c]\nk=w\n");
}

TEST_F(IniFileTest, WriteCreatesMissingFileAndKeepsBytes) {
  // cp932 text stays as it was written.
  const std::string cp932_name = "\x95\x5C";
  ASSERT_TRUE(platform::WriteIniString(path_, "template0", "name", cp932_name));
  ASSERT_TRUE(platform::WriteIniString(path_, "template0", "width", "210"));
  // A file made from nothing gets CRLF ends. The second write finds the section the first one
  // made.
  EXPECT_EQ(Read(), "[template0]\r\nname=" + cp932_name + "\r\nwidth=210\r\n");
  EXPECT_EQ(platform::GetIniString(path_, "template0", "name", ""), cp932_name);
}

// Which contents are taken for an ini file: hand-edited files in every form
// an editor leaves them are; binary bytes and text without a single entry
// are not.
TEST(IniText, TellsIniFilesFromOtherBytes) {
  // Random bytes from a fixed seed, as a file overwritten by something else.
  const std::string noise = NoiseBytes(512, 12345);
  // Rows with NUL bytes give their length, since a plain literal would end at the first NUL. The
  // cp932 row splits its literal before the 8, which would otherwise be read as part of the hex
  // escape.
  const struct {
    const char* name;
    std::string data;
    bool ini;
  } cases[] = {
      {"empty", "", true},
      {"blank lines", "\r\n\n  \t\n", true},
      {"comments only", "; nothing set yet\n# nor here\n", true},
      {"comments, blanks, CRLF", kConfig, true},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[canvexus]\r\nnum_of_history=30\r\n", true},
      {"cp932 text", "; \x90\xDD\x92\xE8\n[canvexus]\ninput_revise=G\x95\xE2\x90\xB3" "8\n", true},
      {"UTF-8 text", "[canvexus]\ninput_revise=G補正8\n", true},
      {"no line end", "[canvexus]", true},
      {"DOS end-of-file mark", "[canvexus]\r\nbg_color=0\r\n\x1A", true},
      {"key outside a section", "num_of_history=30\n", true},
      {"random bytes", noise, false},
      {"a NUL byte", std::string("[canvexus]\nnum_of_history=30\n\0\n", 31), false},
      {"UTF-16", std::string("\xFF\xFE[\0c\0]\0\r\0\n\0", 12), false},
      {"text without entries", "these are not settings\nnor is this\n", false},
      {"a control byte", "[canvexus]\nnum_of_history=3\x02\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsIniText(c.data), c.ini) << c.name;
  }
}

// A missing file is created, but a missing folder is not.
TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
  EXPECT_FALSE(platform::WriteIniString((dir_ / "no/config.ini").string(), "a", "b", "c"));
}

// Several values in one write leave the text that writing them one by one
// leaves, whatever the file looked like: missing, a byte-order mark, LF or
// CRLF ends, the section missing, a key spelt otherwise, the last line
// without its end, and a key given twice.
TEST_F(IniFileTest, SeveralValuesInOneWriteLeaveTheTextOfOneWriteEach) {
  // num_of_history comes twice: written one by one, 8 replaces 7, so the single write must end
  // with 8 as well.
  const platform::IniEntry entries[] = {
      {"num_of_history", "7"}, {" New_Key ", "a b"}, {"EFFECT_XML", ".\\x.xml"}, {"num_of_history", "8"}};
  // nullptr means no file at all, which is a different start from an empty file.
  const char* const starts[] = {nullptr, "", kConfig, "\xEF\xBB\xBF[Canvexus]\nx=1", "[other]\nk=v\n",
                                "; only a comment"};
  for (const char* start : starts) {
    SCOPED_TRACE(start ? start : "(no file)");
    // Both ways of writing must begin with the same file, so the result of the first is removed
    // before the second. Removing a file that is not there is no error.
    auto reset = [&] {
      fs::remove(path_);
      if (start) Write(start);
    };
    reset();
    for (const platform::IniEntry& e : entries) ASSERT_TRUE(platform::WriteIniString(path_, "Canvexus", e.key, e.value));
    // The outcome of the single writes is itself the expected text, so no fixed copy has to be
    // kept for each start.
    const std::string one_by_one = Read();
    reset();
    ASSERT_TRUE(platform::WriteIniStrings(path_, "Canvexus", entries));
    EXPECT_EQ(Read(), one_by_one);
  }
}

TEST_F(IniFileTest, SeveralValuesWithAnEmptyKeyWriteNothing) {
  Write(kConfig);
  // The first entry is good and the second has a blank key: the call is refused as a whole, so the
  // 7 must not reach the file either.
  const platform::IniEntry entries[] = {{"num_of_history", "7"}, {"  ", "x"}};
  EXPECT_FALSE(platform::WriteIniStrings(path_, "Canvexus", entries));
  EXPECT_EQ(Read(), kConfig);
}

}  // namespace
