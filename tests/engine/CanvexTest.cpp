/*
 * Runs the Canvex engine object from start-up to shut-down inside a temporary folder and checks
 * what it leaves on disk, in its log and with its listeners. A typical test sets the start
 * directory, calls Init, acts on the engine, calls End, then reads the ini or register file, or
 * starts a second Canvex on the same folder to see that settings survived. The fixture owns that
 * folder and the log capture, and the tool fixture adds a fake library loader with a prepared tool
 * list. The start directory has to be set before Init, because relative names such as the ini path
 * are resolved against it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeLibraryLoader.h"
#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

namespace {

// Wraps a packed colour whose top byte is alpha, so 0xFF000000 is opaque black.
TskPixel32 Px(uint32_t v) {
  TskPixel32 p;
  p.value = v;
  return p;
}

// A document stand-in for tests that only pass documents around: the
// pointer is never dereferenced.
std::shared_ptr<ImgFile> FakeDoc(int& tag) {
  // The aliasing constructor with an empty owner gives a non-null pointer that owns nothing, so
  // nothing is deleted when the last copy goes. shared_ptr equality compares addresses, so two
  // tags make two distinct documents; each tag must outlive its use.
  return std::shared_ptr<ImgFile>(std::shared_ptr<void>(), reinterpret_cast<ImgFile*>(&tag));
}

// Keeps every notification in arrival order so that tests can compare whole sequences. Entries in
// active are (new, old) pairs.
class RecordingListener : public CanvexEventListener {
 public:
  void OnChangeFGColor(TskPixel32 c) override { colors.push_back(c.value); }
  void OnChangeActiveFile(std::shared_ptr<ImgFile> n, std::shared_ptr<ImgFile> o) override {
    active.emplace_back(n, o);
  }
  void OnAddImgFile(std::shared_ptr<ImgFile> f) override { added.push_back(f); }
  std::vector<uint32_t> colors;
  std::vector<std::pair<std::shared_ptr<ImgFile>, std::shared_ptr<ImgFile>>> active;
  std::vector<std::shared_ptr<ImgFile>> added;
};

class CanvexTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE in a helper only returns from the helper: if Init fails, the failure is recorded
  // but the calling test carries on.
  void Start(Canvex& c, const char* ini = ".\\config.ini") {
    c.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c.Init(ini, "test_engine", ".\\log"));
  }
  std::string Ini() const { return dir_.File("config.ini"); }
  // The fallback text tells a key that is absent from one stored with an empty value, as brush_dir
  // is.
  std::string IniValue(const char* key) const { return platform::GetIniString(Ini(), "canvexus", key, "<none>"); }

  // Each test gets a fresh folder, while all Canvex objects within one test share it. That is how
  // a second instance finds what the first one stored.
  TempDir dir_;
  LogCapture log_;
};

TEST_F(CanvexTest, ConfigDefaultsAreWrittenAndReadBack) {
  {
    Canvex c;
    Start(c);
    const CanvexConfig* cfg = c.GetCXConfig();
    EXPECT_STREQ(cfg->effect_xml, ".\\config\\effect.xml");
    EXPECT_STREQ(cfg->input_revise, "G補正8");
    EXPECT_EQ(cfg->num_of_history, 100u);
    EXPECT_EQ(cfg->bg_color.value, 8355712u);
    EXPECT_EQ(cfg->toolshift_time, 1000u);
    c.End();
  }
  const struct {
    const char* key;
    std::string value;
  } want[] = {
      {"effect_xml", ".\\config\\effect.xml"}, {"tool_xml", ".\\config\\tool.xml"},
      {"brush_dir", ""},                       {"brush_xml", ".\\config\\brush.xml"},
      {"palette_xml", ".\\config\\palette.xml"}, {"keymap_dat", ".\\config\\keymap.dat"},
      {"prm_reg_dat", ".\\config\\prm_reg.dat"}, {"num_of_history", "100"},
      {"input_revise", platform::Utf8ToCp932("G補正8")}, {"toolshift_time", "1000"},
      {"bg_color", "8355712"},
  };
  // Checked only after End, so the test does not pin down whether the defaults are written at
  // start-up or at shut-down.
  for (const auto& w : want) EXPECT_EQ(IniValue(w.key), w.value) << w.key;
  // The files the managers keep went to the config folder, made on the way.
  EXPECT_TRUE(FileExists(dir_.File("config/keymap.dat")));
  EXPECT_TRUE(FileExists(dir_.File("config/prm_reg.dat")));

  // Values changed in the file (the smoothing name in cp932) come back.
  platform::WriteIniString(Ini(), "canvexus", "num_of_history", "7");
  // The file holds cp932 bytes while the config in memory is UTF-8, so the name is converted here
  // and compared unconverted below.
  platform::WriteIniString(Ini(), "canvexus", "input_revise", platform::Utf8ToCp932("補正無し"));
  // -1 read as a signed 32-bit number has the bit pattern 0xFFFFFFFF, opaque white.
  platform::WriteIniString(Ini(), "canvexus", "bg_color", "-1");
  platform::WriteIniString(Ini(), "canvexus", "keymap_dat", "keys\\mine.dat");
  Canvex c;
  Start(c);
  EXPECT_EQ(c.GetNumOfHistory(), 7u);
  EXPECT_STREQ(c.GetCXConfig()->input_revise, "補正無し");
  EXPECT_EQ(c.GetEditWndBGColor().value, 0xFFFFFFFFu);
  c.End();
  EXPECT_TRUE(FileExists(dir_.File("keys/mine.dat")));
  EXPECT_EQ(IniValue("bg_color"), "-1");
}

TEST_F(CanvexTest, StartAndShutDownFollowTheFixedOrder) {
  Canvex c;
  Start(c);
  c.End();
  std::vector<std::string> steps;
  for (const LogRecord& r : log_.Records()) {
    // rfind with position 0 can match only at the very start, so this is a prefix test. The two
    // find calls add the "start" and "end" lines, and other log records are passed over.
    if (r.text.rfind("Canvex::Init: ", 0) == 0 || r.text.rfind("Canvex::End: ", 0) == 0 ||
        r.text.find("Canvex::Init()") != std::string::npos ||
        r.text.find("Canvex::End()") != std::string::npos) {
      steps.push_back(r.text);
    }
  }
  // The End half is the exact reverse of the Init half: what starts last is shut down first. A
  // manager added to one half needs its mirrored place in the other.
  const std::vector<std::string> want = {
      "start Canvex::Init()",
      "Canvex::Init: LayerSynthesizerMG",
      "Canvex::Init: CXCommandMG",
      "Canvex::Init: ImgFileIOMG",
      "Canvex::Init: CXKeyMap",
      "Canvex::Init: CXParamRegister",
      "Canvex::Init: EffectMG",
      "Canvex::Init: CXToolMG",
      "Canvex::Init: CXBrushMG",
      "Canvex::Init: CXPaletteMG",
      "end Canvex::Init()",
      "start Canvex::End()",
      "Canvex::End: CXPaletteMG",
      "Canvex::End: CXBrushMG",
      "Canvex::End: CXToolMG",
      "Canvex::End: EffectMG",
      "Canvex::End: CXParamRegister",
      "Canvex::End: CXKeyMap",
      "Canvex::End: ImgFileIOMG",
      "Canvex::End: CXCommandMG",
      "Canvex::End: LayerSynthesizerMG",
      "end Canvex::End()",
  };
  EXPECT_EQ(steps, want);
}

TEST_F(CanvexTest, ColoursAreKeptAsSignedNumbers) {
  {
    Canvex c;
    Start(c);
    // No register file: black on white.
    EXPECT_EQ(c.GetSelectFGColor().value, 0xFF000000u);
    EXPECT_EQ(c.GetSelectBGColor().value, 0xFFFFFFFFu);
    c.End();
  }
  // Reads the register file through a separate object once Canvex has ended, so the values must
  // really have reached the disk.
  CXParamRegister reg;
  reg.SetStartDir(dir_.path().c_str());
  reg.SetCXParamRegisterDat("config/prm_reg.dat");
  reg.Init();
  std::string fg, bg;
  EXPECT_TRUE(reg.ReadParam("canvex", "selected_fg_color", fg));
  EXPECT_TRUE(reg.ReadParam("canvex", "selected_bg_color", bg));
  // 0xFF000000 is 4278190080 unsigned; less 2^32 that is -16777216.
  EXPECT_EQ(fg, "-16777216");
  EXPECT_EQ(bg, "-1");

  {
    Canvex c;
    Start(c);
    // The exchange moves 0x7F102030 to the background and the old background to the foreground,
    // which the next call replaces with 0x80405060. The alpha bytes lie on both sides of 0x80, so
    // a positive and a negative stored number are both covered.
    c.SetSelectFGColor(Px(0x7F102030));
    c.ExchangeColorFGForBG();
    c.SetSelectFGColor(Px(0x80405060));
    c.End();
  }
  Canvex c;
  Start(c);
  EXPECT_EQ(c.GetSelectFGColor().value, 0x80405060u);
  EXPECT_EQ(c.GetSelectBGColor().value, 0x7F102030u);
  c.End();
}

TEST_F(CanvexTest, EmptyIniPathNeitherReadsNorWrites) {
  Canvex c;
  c.SetStartDirectory(dir_.path().c_str());
  ASSERT_TRUE(c.Init("", "test_engine", ".\\log"));
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_1, "not load config ini file"));
  c.End();
  EXPECT_FALSE(FileExists(Ini()));
  // The unset file names never make a manager treat the start folder as its file.
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path()));
  EXPECT_FALSE(FileExists(dir_.path().string() + ".bak"));
}

TEST_F(CanvexTest, EndTwiceAndRestartInOneProcess) {
  Canvex c;
  Start(c);
  c.End();
  c.End();
  EXPECT_FALSE(c.IsInited());
  Start(c);
  EXPECT_TRUE(c.IsInited());
  // The flag is static and so shared by the whole process; it has to follow each start and end,
  // not just the first.
  EXPECT_TRUE(OutputError::m_IsInited);
  c.End();
  EXPECT_FALSE(OutputError::m_IsInited);
}

TEST_F(CanvexTest, ColourNotifications) {
  Canvex c;
  RecordingListener a, muted;
  muted.m_IsMute = true;
  c.AddEventListener(&a);
  c.AddEventListener(&muted);
  c.SetSelectFGColor(Px(0xFF000000));  // unchanged still notifies
  // Init was never called, so the colours are the constructor's black on white, and the exchange
  // reports 0xFFFFFFFF.
  c.ExchangeColorFGForBG();            // tells the new foreground
  EXPECT_EQ(a.colors, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));
  EXPECT_TRUE(muted.colors.empty());
  EXPECT_FALSE(a.m_IsNotifying);

  // A listener that changes the colour from its own notification is not
  // called again for the nested change; the others are.
  struct Nested : RecordingListener {
    // A local struct cannot use the enclosing function's automatic variables, so the engine is
    // handed over by pointer.
    Canvex* c = nullptr;
    void OnChangeFGColor(TskPixel32 col) override {
      RecordingListener::OnChangeFGColor(col);
      if (col.value == 1) c->SetSelectFGColor(Px(2));
    }
  } nested;
  nested.c = &c;
  // Removed and added again so that a stands behind nested in the list; the order of the values it
  // sees below depends on this.
  c.DeleteEventListener(&a);
  c.AddEventListener(&nested);
  c.AddEventListener(&a);
  c.SetSelectFGColor(Px(1));
  EXPECT_EQ(nested.colors, (std::vector<uint32_t>{1}));
  EXPECT_EQ(a.colors.back(), 1u);  // a saw 2 first (nested), then 1
  EXPECT_EQ(a.colors[a.colors.size() - 2], 2u);
  // The outer notification still carries 1 after the nested change has set 2, so the last value a
  // listener hears need not be the current colour.
  EXPECT_EQ(c.GetSelectFGColor().value, 2u);
}

TEST_F(CanvexTest, ListenerMayRemoveItselfWhileNotified) {
  Canvex c;
  struct Leaver : CanvexEventListener {
    Canvex* c = nullptr;
    int calls = 0;
    void OnChangeFGColor(TskPixel32) override {
      ++calls;
      // Changes the listener list in the middle of a delivery. The listener behind this one must
      // still receive 5, neither skipped nor told twice.
      c->DeleteEventListener(this);
    }
  } leaver;
  leaver.c = &c;
  RecordingListener after;
  c.AddEventListener(&leaver);
  c.AddEventListener(&after);
  c.SetSelectFGColor(Px(5));
  c.SetSelectFGColor(Px(6));
  EXPECT_EQ(leaver.calls, 1);
  EXPECT_EQ(after.colors, (std::vector<uint32_t>{5, 6}));
}

TEST_F(CanvexTest, ActiveAndAddedDocuments) {
  Canvex c;
  RecordingListener l;
  c.AddEventListener(&l);
  int t1 = 0, t2 = 0;
  auto d1 = FakeDoc(t1), d2 = FakeDoc(t2);
  c.AddImgFile(d1);
  c.AddImgFile(d1);
  EXPECT_EQ(c.GetImgFileCount(), 2u);  // listed twice
  EXPECT_EQ(l.added.size(), 2u);
  c.SetActiveFile(d1);
  c.SetActiveFile(d1);  // already active: nobody is told
  c.SetActiveFile(d2);
  c.SetActiveFile(nullptr);
  // Four calls give three notifications, as the repeated d1 is dropped. Clearing with nullptr
  // counts as a change and reports d2 as the old document.
  ASSERT_EQ(l.active.size(), 3u);
  EXPECT_EQ(l.active[0], std::make_pair(d1, std::shared_ptr<ImgFile>()));
  EXPECT_EQ(l.active[1], std::make_pair(d2, d1));
  EXPECT_EQ(l.active[2], std::make_pair(std::shared_ptr<ImgFile>(), d2));
  EXPECT_EQ(c.GetActiveFile(), nullptr);
}

TEST_F(CanvexTest, PluginsKeepSettingsUnderTheirModuleName) {
  struct Tool : ICXTool {
    Tool() { std::strcpy(m_name, "Inkstroke"); }
  } tool;
  {
    Canvex c;
    Start(c);
    // The setting is filed under the tool's m_name, so the second Canvex below finds it again by
    // the same name. A null plug-in has no name to file under and is refused.
    EXPECT_TRUE(c.WriteToParamRegister(&tool, "size", "12"));
    EXPECT_FALSE(c.WriteToParamRegister(nullptr, "size", "12"));
    c.End();
  }
  Canvex c;
  Start(c);
  char buf[256];
  EXPECT_TRUE(c.ReadFromParamRegister(&tool, "size", buf, sizeof buf));
  EXPECT_STREQ(buf, "12");
  std::string value;
  EXPECT_FALSE(c.ReadFromParamRegister(&tool, "missing", value));
  c.End();
}

}  // namespace

namespace {

class SelectableTool : public ICXTool {
 public:
  SelectableTool() {
    std::strcpy(m_name, "Picktool");
    std::strcpy(m_display_name, "選ぶ");
  }
  void OnNeutral() override { ++neutral_calls; }
  // Static because End frees the tool, and the count is read after that.
  static inline int neutral_calls = 0;
};

ICXTool* CreateSelectableTool() { return new SelectableTool; }
int g_released_tools = 0;
void ReleaseSelectableTool(ICXTool** tool) {
  ++g_released_tools;
  delete *tool;
  *tool = nullptr;
}

class CanvexToolTest : public CanvexTest {
 protected:
  void SetUp() override {
    // The fake loader finds exports by path, so this text has to match the path in tool.xml below.
    // No library file is needed on disk.
    loader_.Export("./data/tool_dll/Picktool.so", "CreateCXTool", &CreateSelectableTool);
    loader_.Export("./data/tool_dll/Picktool.so", "ReleaseCXTool", &ReleaseSelectableTool);
    // A global outlives the fixture, so the count is cleared before each test.
    g_released_tools = 0;
    std::filesystem::create_directories(dir_.File("config"));
    WriteAllBytes(dir_.File("config/tool.xml"),
                  Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxtool>\n"
                        "<tool_group name=\"g\"><tool path=\"./data/tool_dll/Picktool.so\" /></tool_group>\n"
                        "</cxtool>\n"));
  }
  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  // Must run before Start, since Init is what restores the selection from this file.
  void StoreSelectedTool(const char* name) {
    CXParamRegister reg;
    reg.SetStartDir(dir_.path().c_str());
    reg.SetCXParamRegisterDat("config/prm_reg.dat");
    reg.WriteParam("canvex", "selected_tool", name);
    reg.End();
  }
  FakeLibraryLoader loader_;
};

TEST_F(CanvexToolTest, SelectedToolIsRestoredAndStored) {
  StoreSelectedTool("Picktool");
  Canvex c;
  Start(c);
  ICXTool* tool = c.GetSelectTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->GetName(), "Picktool");
  char buf[256];
  EXPECT_TRUE(c.GetToolDisplayName("Picktool", buf));
  EXPECT_STREQ(buf, "選ぶ");
  EXPECT_EQ(c.GetToolGroupAtIndex(5), nullptr);
  // Cleared just before End so that only the call made during shut-down is counted.
  SelectableTool::neutral_calls = 0;
  c.End();
  EXPECT_EQ(SelectableTool::neutral_calls, 1);  // deselected on the way out, then freed
  EXPECT_EQ(c.GetSelectTool(), nullptr);
  EXPECT_EQ(g_released_tools, 1);
  // Every library reference taken for the tools has been given back.
  EXPECT_EQ(loader_.TotalRefs(), 0);

  // End clears the selection, yet the name must still be in the file, so it has to be stored
  // before the tool is deselected.
  CXParamRegister reg;
  reg.SetStartDir(dir_.path().c_str());
  reg.SetCXParamRegisterDat("config/prm_reg.dat");
  reg.Init();
  std::string name;
  EXPECT_TRUE(reg.ReadParam("canvex", "selected_tool", name));
  EXPECT_EQ(name, "Picktool");
}

TEST_F(CanvexToolTest, ToolNoLongerListedSelectsNothing) {
  StoreSelectedTool("Gonetool");
  Canvex c;
  Start(c);
  EXPECT_EQ(c.GetSelectTool(), nullptr);
  c.End();
}

}  // namespace

namespace {

TEST_F(CanvexTest, BrushAndPaletteListsLiveBelowTheStartFolder) {
  Canvex c;
  // Before start-up nothing is selected and lookups come back empty.
  EXPECT_EQ(c.GetSelectBrushGroupIndex(), -1);
  EXPECT_EQ(c.GetSelectBrushIndex(), -1);
  EXPECT_EQ(c.GetBrushSize(), 0);
  EXPECT_EQ(c.GetBrushAtIndex(0), nullptr);
  EXPECT_EQ(c.GetSelectPaletteSize(), -1);
  Start(c);
  EXPECT_FALSE(c.GetBrushGroupNames().empty());
  EXPECT_EQ(c.GetPaletteNames(), std::vector<std::string>{"プリセット"});
  EXPECT_EQ(c.GetBrushAtIndex(100000), nullptr);
  c.SetSelectPalette(7);  // out of range: ignored
  c.End();
  EXPECT_TRUE(FileExists(dir_.File("config/brush.xml")));
  EXPECT_TRUE(FileExists(dir_.File("config/palette.xml")));
}

}  // namespace

namespace {

void FillitDisplayName(char* dst) { std::strcpy(dst, "塗りつぶし"); }

TEST_F(CanvexTest, CommandsComeFromTheStartFoldersCommandFolder) {
  FakeLibraryLoader loader;
  std::filesystem::create_directories(dir_.File("data/command_dll"));
  // One byte will do, because the symbols come from the fake loader; the file only gives the
  // folder an entry to be found.
  WriteAllBytes(dir_.File("data/command_dll/Fillit.so"), {0});
  loader.Export(dir_.File("data/command_dll/Fillit.so"), "GetCXCommandDisplayNameJa", &FillitDisplayName);
  Canvex c;
  Start(c);
  EXPECT_EQ(c.GetCommandID("Fillit"), 50000);
  EXPECT_EQ(c.GetCommandID("Nothing"), -1);
  EXPECT_EQ(c.GetMinCommandID(), 50000);
  // The maximum is one past the last ID in use: one command at 50000 gives 50001, and an empty
  // table gives 50000, equal to the minimum.
  EXPECT_EQ(c.GetMaxCommandID(), 50001);
  c.End();
  EXPECT_EQ(c.GetMaxCommandID(), 50000);  // the table is emptied at shut-down
}

}  // namespace

namespace {

// Without a start directory the program's folder is the base, never the
// current directory.
TEST_F(CanvexTest, StartFolderDefaultsToTheProgramsFolder) {
  {
    Canvex c;
    // SetStartDirectory is left out on purpose. The second argument is a full program path here,
    // and its folder part becomes the base; no file of that name has to exist.
    ASSERT_TRUE(c.Init(".\\config.ini", dir_.File("pravelo").c_str(), ".\\log"));
    EXPECT_EQ(c.GetStartDirectory(), dir_.path().string() + "/");
    c.End();
  }
  EXPECT_TRUE(FileExists(dir_.File("config.ini")));
  EXPECT_TRUE(FileExists(dir_.File("config/keymap.dat")));
}

}  // namespace
