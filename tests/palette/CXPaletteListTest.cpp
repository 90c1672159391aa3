/*
 * Drives the palette manager through whole sessions on list files in a temporary folder. Init
 * reads the list, or falls back to one preset palette when the file is missing or malformed; End
 * writes the palettes back and drops them. The tests compare the bytes on disk, or load them into
 * a second manager to see what survived. Selection, listener order and resource locks are checked
 * on a manager that has no file.
 */
#include "canvex/CXPaletteMG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "LogSession.h"
#include "RecordingListeners.h"
#include "TempDir.h"

namespace {

// Copies the bits instead of naming colour channels, so a list value can be compared exactly:
// -65536 is the word 0xFFFF0000.
TskPixel32 Pixel(int32_t v) {
  TskPixel32 p;
  std::memcpy(&p, &v, sizeof p);
  return p;
}

int32_t Value(TskPixel32 p) {
  int32_t v;
  std::memcpy(&v, &p, sizeof v);
  return v;
}

// The exact opening the writer produces, CRLF included. Whole-file comparisons depend on it, and
// inputs for the reader are built on it too.
const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxpalette>\r\n";

}  // namespace

TEST(CXPaletteMG, MissingListGivesOneSelectedPresetAndWritesIt) {
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  CXPaletteMG mg;
  // The configured path may use "\\" as the older program wrote it.
  mg.Init((dir.path().string() + "\\palette.xml").c_str());
  ASSERT_EQ(mg.GetPaletteSize(), 1);
  EXPECT_STREQ(mg.GetSelectPalette()->GetName(), "プリセット");
  EXPECT_EQ(mg.GetSelectPaletteSize(), 0);
  mg.End();
  EXPECT_EQ(ReadAll(path), std::string(kHeader) +
                               "  <palette name=\"プリセット\">\r\n  </palette>\r\n</cxpalette>\r\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  // End empties the manager, so after it the palettes live on only in the file or in pointers a
  // caller still holds.
  EXPECT_EQ(mg.GetPaletteSize(), 0);
}

TEST(CXPaletteMG, ColoursAreWrittenAsSignedWordsAndReadBack) {
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  // The list exists but holds no palettes. That is a valid state, so Init must not add the preset
  // it makes for a missing file.
  WriteAll(path, std::string(kHeader) + "</cxpalette>\r\n");
  {
    CXPaletteMG mg;
    mg.Init(path.c_str());
    EXPECT_EQ(mg.GetPaletteSize(), 0);  // a list without palettes stays empty
    EXPECT_EQ(mg.GetSelectPalette(), nullptr);
    // -1 tells "no palette selected" apart from the 0 that a selected palette without colours
    // gives.
    EXPECT_EQ(mg.GetSelectPaletteSize(), -1);
    CXPalette_Ptr p = CreateCXPalette();
    p->SetName("warm");
    p->AddColor("red", Pixel(-65536));
    p->AddColor("white", Pixel(-1));
    mg.AddPalette(p);
    mg.End();
  }
  EXPECT_EQ(ReadAll(path), std::string(kHeader) +
                               "  <palette name=\"warm\">\r\n"
                               "    <color name=\"red\" value=\"-65536\"/>\r\n"
                               "    <color name=\"white\" value=\"-1\"/>\r\n"
                               "  </palette>\r\n</cxpalette>\r\n");
  CXPaletteMG again;
  again.Init(path.c_str());
  ASSERT_EQ(again.GetPaletteSize(), 1);
  CXPalette_Ptr p = again.GetPaletteAtIndex(0);
  ASSERT_EQ(p->GetPaletteSize(), 2);
  EXPECT_STREQ(p->GetColorAtIndex(0)->name, "red");
  EXPECT_EQ(Value(p->GetColorAtIndex(0)->color), -65536);
  EXPECT_EQ(Value(p->GetColorAtIndex(1)->color), -1);
}

TEST(CXPaletteMG, HostileNamesSurviveAWriteAndARead) {
  // Each name would break or change if written raw. Quotes and "<" end the attribute or the parse,
  // and XML reading turns a raw tab or line break in an attribute into spaces. "&amp; already"
  // must have its ampersand escaped again, or it would come back as "& already".
  const std::string names[] = {
      "say \"hi\"", "salt & pepper", "<b>bold</b>", "a > b", "tab\there", "line\r\nbreak",
      "&amp; already", "青緑 \"深\" & <淡>", "'single'", "",
  };
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  {
    CXPaletteMG mg;
    mg.Init(path.c_str());
    for (const std::string& n : names) {
      CXPalette_Ptr p = CreateCXPalette();
      p->SetName(n.c_str());
      p->AddColor(n.c_str(), Pixel(0x12345678));
      mg.AddPalette(p);
    }
    mg.End();
  }
  CXPaletteMG mg;
  mg.Init(path.c_str());
  // The file did not exist at the first Init, so the preset was made and saved ahead of the ten
  // names: 11 palettes in all. That is why names[i] is looked for at index i + 1 below.
  ASSERT_EQ(mg.GetPaletteSize(), 1 + static_cast<int>(std::size(names)));
  EXPECT_EQ(mg.GetSelectPalette(), mg.GetPaletteAtIndex(0));  // the first palette read
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    CXPalette_Ptr p = mg.GetPaletteAtIndex(static_cast<int>(i) + 1);
    EXPECT_EQ(p->GetName(), names[i]);
    ASSERT_EQ(p->GetPaletteSize(), 1) << names[i];
    EXPECT_EQ(p->GetColorAtIndex(0)->name, names[i]);
  }
}

// Elements and attributes the list does not define are passed over; a
// colour needs exactly a name and a value that parses as a 32-bit integer.
TEST(CXPaletteMG, ReaderTakesOnlyWellFormedColours) {
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  WriteAll(path, std::string(kHeader) +
                     "<color name=\"orphan\" value=\"1\"/>\n"
                     "<palette name=\"p\" owner=\"x\">\n"
                     " <color name=\"ok\" value=\"-16777216\"/>\n"
                     " <color name=\"extra\" value=\"7\" shade=\"dark\"/>\n"
                     " <color value=\"5\"/>\n"
                     " <color/>\n"
                     " <color name=\"hex\" value=\"0x10\"/>\n"
                     " <color name=\"wide\" value=\"4294967295\"/>\n"
                     " <color name=\"low\" value=\"-2147483649\"/>\n"
                     " <color name=\"min\" value=\"-2147483648\"/>\n"
                     " <color name=\"blank\" value=\" 3\"/>\n"
                     " <swatch name=\"s\"/>\n"
                     "</palette>\n</cxpalette>\n");
  // Opened before Init so that the records made while reading are captured.
  LogSession log;
  CXPaletteMG mg;
  mg.Init(path.c_str());
  // The record carries the attribute's value, not its name: owner="x" is reported as x. An unknown
  // tag is reported by its tag name.
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "palette config xml: unkown attribute x"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "palette config xml: unkown attribute dark"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "palette config xml: unkown tag swatch"), 1u);
  // The six are the colour without a name, the empty one, and the values "0x10", "4294967295",
  // "-2147483649" and " 3". The orphan outside a palette is not counted here.
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "palette config xml: invalid attribute"), 6u);
  ASSERT_EQ(mg.GetPaletteSize(), 1);
  CXPalette_Ptr p = mg.GetPaletteAtIndex(0);
  EXPECT_STREQ(p->GetName(), "p");
  // "ok", "extra" and "min" remain. An unknown attribute is logged but does not cost the colour
  // its place, and INT32_MIN itself is still in range.
  ASSERT_EQ(p->GetPaletteSize(), 3);
  EXPECT_STREQ(p->GetColorAtIndex(0)->name, "ok");
  EXPECT_STREQ(p->GetColorAtIndex(1)->name, "extra");
  EXPECT_EQ(Value(p->GetColorAtIndex(1)->color), 7);
  EXPECT_STREQ(p->GetColorAtIndex(2)->name, "min");
  EXPECT_EQ(Value(p->GetColorAtIndex(2)->color), INT32_MIN);
}

TEST(CXPaletteMG, MalformedListIsKeptAsBackupAndNotOverwritten) {
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  // The colour tag is cut off before its end, so the parse fails after the palette "mine" has
  // already been opened.
  const std::string broken = std::string(kHeader) + "<palette name=\"mine\">\r\n<color name=\"a\" value=\"1\"\r\n";
  WriteAll(path, broken);
  LogSession log;
  CXPaletteMG mg;
  mg.Init(path.c_str());
  EXPECT_EQ(log.Count(LOG_LEVEL_0, "faild load palette config xml file"), 1u);
  // Nothing read before the error is kept: "mine" is gone and the single palette is the preset, as
  // for a missing list.
  ASSERT_EQ(mg.GetPaletteSize(), 1);
  EXPECT_STREQ(mg.GetSelectPalette()->GetName(), "プリセット");
  mg.End();
  // The backup holds the broken text byte for byte, so the user's colours can still be rescued
  // after End has put a new list in its place.
  EXPECT_EQ(ReadAll(path + ".bak"), broken);
  EXPECT_NE(ReadAll(path).find("プリセット"), std::string::npos);
}

TEST(CXPaletteMG, UnwritableListLeavesNoPartialFile) {
  TempDir dir;
  // The parent folder does not exist, so the write at End must fail. The failure is logged once,
  // the folder is not created, and the palettes are dropped all the same.
  const std::string path = dir.File("missing_folder/palette.xml");
  CXPaletteMG mg;
  LogSession log;
  mg.Init(path.c_str());
  mg.End();
  EXPECT_EQ(log.Count(LOG_LEVEL_2, "パレット設定ファイルの書き込みに失敗しました"), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing_folder")));
  EXPECT_EQ(mg.GetPaletteSize(), 0);
  mg.End();  // a second End does nothing
}

TEST(CXPaletteMG, SelectionAndListenerOrder) {
  CXPaletteMG mg;
  PaletteMGRecorder rec;
  mg.AddEventListener(&rec);
  CXPalette_Ptr a = CreateCXPalette(), b = CreateCXPalette();
  a->SetName("a");
  b->SetName("b");
  // The first palette added becomes the selected one, announced after its own "add". Adding b
  // leaves the selection on a.
  mg.AddPalette(a);
  mg.AddPalette(b);
  mg.SetSelectPalette(1);
  // With two palettes the valid indexes are 0 and 1. Both refused calls, and deleting null further
  // down, must leave no line in the record.
  mg.SetSelectPalette(2);   // ignored
  mg.SetSelectPalette(-1);  // ignored
  mg.DeletePalette(b);
  mg.DeletePalette(nullptr);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"add a", "select a from (none)", "add b",
                                                 "select b from a", "delete b"}));
  EXPECT_EQ(mg.GetPaletteSize(), 1);
  EXPECT_EQ(mg.GetSelectPalette(), b);  // deleting does not change the selection
  // The colour goes to the selected palette, which is still b although b has left the list; the
  // shared pointer keeps it alive.
  mg.AddColor("c", Pixel(1));
  EXPECT_EQ(b->GetPaletteSize(), 1);
  EXPECT_TRUE(mg.DeleteColor(0));
  EXPECT_FALSE(mg.DeleteColor(0));
  EXPECT_EQ(mg.GetPaletteNames(), std::vector<std::string>{"a"});
  EXPECT_FALSE(mg.IsResourceLock(CXPaletteMG::PALETTE_MG_LOCK_PALETTES));
  // The argument is a set of bits: 3 locks bits 1 and 2, so asking for 1 is true and asking for 4
  // is false. Unlocking 3 clears both.
  mg.ResourceLock(3);
  EXPECT_TRUE(mg.IsResourceLock(1));
  EXPECT_FALSE(mg.IsResourceLock(4));
  mg.ResourceUnlock(3);
  EXPECT_FALSE(mg.IsResourceLock(1));
}

TEST(CXPaletteMG, Cp932NamesFromOlderListsAreReadAsUtf8) {
  TempDir dir;
  const std::string path = dir.File("palette.xml");
  // "赤" in cp932 is 0x90 0xD4.
  WriteAll(path, std::string(kHeader) + "<palette name=\"\x90\xD4\"><color name=\"\x90\xD4\" value=\"1\"/></palette></cxpalette>");
  // The header claims UTF-8, but 0x90 cannot start a UTF-8 character, so the reader cannot rely on
  // the declaration for older lists.
  CXPaletteMG mg;
  mg.Init(path.c_str());
  ASSERT_EQ(mg.GetPaletteSize(), 1);
  EXPECT_STREQ(mg.GetPaletteAtIndex(0)->GetName(), "赤");
  EXPECT_STREQ(mg.GetPaletteAtIndex(0)->GetColorAtIndex(0)->name, "赤");
}
