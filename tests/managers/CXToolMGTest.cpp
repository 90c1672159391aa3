/*
 * Drives CXToolMG with fake plug-in libraries to check how it reads the XML tool list, loads the
 * tools into groups, selects them and frees them. FakeLibraryLoader takes the place of real
 * library loading and counts references, while the exported create functions build FakeTool
 * objects owned by g_tools. Tools and pane append each call they get to g_calls, so a test can
 * compare whole sequences. The fixture writes a list into a temporary directory, starts the
 * manager on it and ends it afterwards. The recording vectors are global and outlive a test, so
 * they have to be cleared before their contents are compared.
 */
#include "canvex/CXToolMG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeLibraryLoader.h"
#include "LogSession.h"
#include "TempDir.h"
#include "canvex/ICXTool.h"
#include "canvex/IToolEditWndHandle.h"
#include "platform/Alert.h"

namespace {

// What the tools and the pane are told, in order.
std::vector<std::string> g_calls;

// Notes each callback as the tool's name followed by a word for the event, for example "Tool30
// select", so that order and receiver are checked together.
class FakeTool : public ICXTool {
 public:
  FakeTool(const std::string& name, const std::string& display) {
    std::strcpy(m_name, name.c_str());
    std::strcpy(m_display_name, display.c_str());
  }
  void OnSelect() override { g_calls.push_back(std::string(m_name) + " select"); }
  void OnNeutral() override { g_calls.push_back(std::string(m_name) + " neutral"); }
  void OnSetToolEditWnd(IToolEditWndHandle*) override { g_calls.push_back(std::string(m_name) + " pane"); }
  // Calls the base version first, since that is what stores the pointer canvex() later returns;
  // the override only adds the note.
  void SetCanvex(Canvex* c) override {
    ICXTool::SetCanvex(c);
    g_calls.push_back(std::string(m_name) + " canvex");
  }
  Canvex* canvex() const { return m_pCanvex; }
};

class FakePane : public IToolEditWndHandle {
 public:
  void ClearAllCtrl() override { g_calls.push_back("pane clear"); }
};

// The tools the fake libraries made; a library without a release export
// leaves its tools here.
std::vector<std::unique_ptr<FakeTool>> g_tools;

// An export is a plain function without state, so the number is a template argument:
// CreateTool<10> makes "Tool10" with display name "道具10". Each call makes a new tool, even for the
// same N.
template <int N>
ICXTool* CreateTool() {
  g_tools.push_back(std::make_unique<FakeTool>("Tool" + std::to_string(N), "道具" + std::to_string(N)));
  return g_tools.back().get();
}
// For a library whose create export exists but yields no tool.
ICXTool* CreateNothing() { return nullptr; }

// The release export of a library whose tools the test keeps: names the tool
// and frees it.
std::vector<std::string> g_released;
// The name has to be saved before the erase, because erasing the owning pointer destroys the tool.
// The caller's pointer is set to null at the end, when nothing needs it any more.
void ReleaseTool(ICXTool** pp) {
  g_released.emplace_back((*pp)->GetName());
  std::erase_if(g_tools, [&](const std::unique_ptr<FakeTool>& t) { return t.get() == *pp; });
  *pp = nullptr;
}

// Keeps the pairs in the order of the callback's arguments: the tool now selected, then the one
// before.
struct Recorder : CXToolMGEventListener {
  std::vector<std::pair<ICXTool*, ICXTool*>> calls;
  void OnChangeSelectTool(ICXTool* now, ICXTool* before) override { calls.emplace_back(now, before); }
};

// Compared byte for byte with the file the manager writes, so CRLF line ends, blank lines and
// indentation all count. It holds six groups and 1 + 6 + 3 + 1 + 1 + 2 = 14 tools.
const char* const kDefaultToolList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<cxtool>\r\n"
    "  <tool_group name=\"nudgeplane\">\r\n"
    "    <tool path=\"./data/tool_dll/Nudgeplane.so\" />\r\n"
    "  </tool_group>\r\n"
    "\r\n"
    "  <tool_group name=\"ImageSlecter\">\r\n"
    "    <tool path=\"./data/tool_dll/Boxpick.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Ovalpick.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Quillpick.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Rubpick.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Facetpick.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Ropepick.so\" />\r\n"
    "  </tool_group>\r\n"
    "\r\n"
    "  <tool_group name=\"brush\">\r\n"
    "    <tool path=\"./data/tool_dll/Inkstroke.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Leadstroke.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Washstroke.so\" />\r\n"
    "  </tool_group>\r\n"
    "\r\n"
    "  <tool_group name=\"rubout\">\r\n"
    "    <tool path=\"./data/tool_dll/Rubout.so\" />\r\n"
    "  </tool_group>\r\n"
    "\r\n"
    "  <tool_group name=\"spoit\">\r\n"
    "    <tool path=\"./data/tool_dll/Tintsip.so\" />\r\n"
    "  </tool_group>\r\n"
    "\r\n"
    "  <tool_group name=\"display\">\r\n"
    "    <tool path=\"./data/tool_dll/Glidepan.so\" />\r\n"
    "    <tool path=\"./data/tool_dll/Spindial.so\" />\r\n"
    "  </tool_group>\r\n"
    "</cxtool>\r\n";

class CXToolMGTest : public testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  // Also runs after tests that called End themselves, so a repeated End has to be harmless. It
  // runs while the loader still exists, since the manager unloads its libraries through it.
  void TearDown() override { mg.End(); }

  // Wraps the body in the XML header and root element, so a test gives only what stands inside.
  // The start directory has to be set before Init, which resolves the relative file name against
  // it.
  void Start(const std::string& body) {
    WriteAll(dir.File("tool.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxtool>\n" + body + "</cxtool>\n");
    mg.SetStartDir(dir.path().c_str());
    mg.Init("tool.xml");
  }
  // Collects the names through the public index calls. It uses EXPECT_TRUE because the fatal
  // ASSERT macros work only in functions returning void.
  std::vector<std::string> ToolNames(int group) const {
    std::vector<std::string> names;
    char buf[256];
    for (int i = 0; i < mg.GetSizeOfToolNode(group); ++i) {
      EXPECT_TRUE(mg.GetToolName(group, i, buf));
      names.emplace_back(buf);
    }
    return names;
  }

  LogSession log;
  TempDir dir;
  FakeLibraryLoader loader;
  // Declared last and so destroyed first, while the loader, the directory and the log session are
  // still alive.
  CXToolMG mg;
};

}  // namespace

TEST_F(CXToolMGTest, MissingListWritesTheDefaultAndLoadsTheInstalledTools) {
  loader.Export("./data/tool_dll/Inkstroke.so", "CreateCXTool", &CreateTool<1>);
  loader.Export("./data/tool_dll/Glidepan.so", "CreateCXTool", &CreateTool<2>);
  mg.SetStartDir(dir.path().c_str());
  // Written with a backslash, yet it must lead to tool.xml in the start directory, where the next
  // line reads it.
  mg.Init(".\\tool.xml");
  EXPECT_EQ(ReadAll(dir.File("tool.xml")), kDefaultToolList);
  ASSERT_EQ(mg.GetSizeOfToolGroup(), 6);
  const char* groups[] = {"nudgeplane", "ImageSlecter", "brush", "rubout", "spoit", "display"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(mg.GetToolGroupAtIndex(i)->GetName(), groups[i]);
  // Index 2 is "brush" and index 5 is "display", the groups in which the default list names the
  // two installed libraries.
  EXPECT_EQ(ToolNames(2), std::vector<std::string>{"Tool1"});
  EXPECT_EQ(ToolNames(5), std::vector<std::string>{"Tool2"});
  // A group none of whose libraries is installed stays in place with no tools, so the group
  // indices do not shift.
  EXPECT_EQ(mg.GetSizeOfToolNode(0), 0);
  // Fourteen listed, two installed: one WARNING for each of the others.
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "error: faild to load dll ./data/tool_dll/"), 12u);
  // A listed library that is not installed is normal, so it must not be logged at the higher
  // level.
  EXPECT_EQ(log.Count(LOG_LEVEL_2), 0u);
  EXPECT_EQ(mg.GetSelectTool(), nullptr);  // Init selects nothing
  ICXTool* ink = mg.GetCXToolFromName("Tool1");
  ASSERT_NE(ink, nullptr);
  // The tool carries the handle of the library it came from; with the fake loader that handle is
  // the address of the library's entry.
  EXPECT_EQ(ink->GetDllHandle(), &loader.Get("./data/tool_dll/Inkstroke.so"));
}

TEST_F(CXToolMGTest, GroupsAndToolsInListOrder) {
  loader.Export("a", "CreateCXTool", &CreateTool<10>);
  loader.Export("./lib/b.so", "CreateCXTool", &CreateTool<11>);
  // The library loads but has no create export, unlike "missing", which cannot be loaded at all.
  loader.Add("no_export");
  loader.Export("null_tool", "CreateCXTool", &CreateNothing);
  // The path ".\lib\b.dll" must reach the loader as "./lib/b.so", with both separators and
  // extension converted. In the last group only the wrapped "a" gives a tool; the entries without
  // export, without tool, without library and without path add nothing.
  Start("<tool path=\"a\"/>"                                     // before any group: skipped
        "<tool_group name=\"second\"><tool path=\".\\lib\\b.dll\"/><tool path=\"a\"/></tool_group>"
        "<tool_group name=\"empty\"></tool_group>"
        "<tool_group><wrap><tool path=\"a\"/></wrap><tool path=\"no_export\"/>"
        "<tool path=\"null_tool\"/><tool path=\"missing\"/><tool/></tool_group>");
  // The tool standing before any group opens none, while the empty group and the one without a
  // name attribute both count.
  ASSERT_EQ(mg.GetSizeOfToolGroup(), 3);
  EXPECT_STREQ(mg.GetToolGroupAtIndex(0)->GetName(), "second");
  EXPECT_STREQ(mg.GetToolGroupAtIndex(1)->GetName(), "empty");
  EXPECT_STREQ(mg.GetToolGroupAtIndex(2)->GetName(), "");
  EXPECT_EQ(ToolNames(0), (std::vector<std::string>{"Tool11", "Tool10"}));
  EXPECT_EQ(ToolNames(1), std::vector<std::string>{});
  EXPECT_EQ(ToolNames(2), std::vector<std::string>{"Tool10"});  // nesting does not matter
  // The same library twice: two tools, each holding the library once.
  EXPECT_EQ(loader.Get("a").refs, 2);
  // A library that yields no tool is let go again during Init.
  EXPECT_EQ(loader.Get("no_export").refs, 0);
  EXPECT_EQ(loader.Get("null_tool").refs, 0);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "tool config xml: unkown tag wrap"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "tool config xml: tool outside any tool_group: a"), 1u);
  // A library that is present but unusable is logged at LOG_LEVEL_2, one that is absent only at
  // LOG_LEVEL_1.
  EXPECT_EQ(log.Count(LOG_LEVEL_2, "error: faild to load dll no_export"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "error: faild to load dll missing"), 1u);

  char buf[256];
  // Indices just past the end and below zero are refused: there are groups 0 to 2, and group 0 has
  // tools 0 and 1.
  EXPECT_FALSE(mg.GetToolName(3, 0, buf));
  EXPECT_FALSE(mg.GetToolName(0, 2, buf));
  EXPECT_FALSE(mg.GetToolName(-1, 0, buf));
  EXPECT_EQ(mg.GetToolGroupAtIndex(3), nullptr);
  EXPECT_EQ(mg.GetSizeOfToolNode(-1), 0);
  ASSERT_TRUE(mg.GetDisplayName(0, 1, buf));
  EXPECT_STREQ(buf, "道具10");
  // The text overloads translate in opposite directions: GetToolName turns a display name into a
  // module name, GetDisplayName the reverse. GetCXToolFromName accepts only module names.
  ASSERT_TRUE(mg.GetToolName("道具11", buf));
  EXPECT_STREQ(buf, "Tool11");
  ASSERT_TRUE(mg.GetDisplayName("Tool11", buf));
  EXPECT_STREQ(buf, "道具11");
  EXPECT_FALSE(mg.GetToolName("Tool11", buf));  // a module name is no display name
  EXPECT_EQ(mg.GetCXToolFromName("道具11"), nullptr);
  // "Tool10" exists twice, in the first and the third group; the lookup returns the first in list
  // order.
  EXPECT_EQ(mg.GetCXToolFromName("Tool10"), mg.GetToolGroupAtIndex(0)->GetToolAtIndex(1));
  mg.End();
  EXPECT_EQ(mg.GetSizeOfToolGroup(), 0);
  // Without ReleaseCXTool the tools cannot be freed by their own code, but
  // their libraries go all the same.
  EXPECT_EQ(loader.Get("a").refs, 0);
  EXPECT_EQ(loader.Get("./lib/b.so").refs, 0);
  EXPECT_EQ(loader.bad_unloads, 0);
  // Library "a" gave two tools of the same name, and the message comes once per tool.
  EXPECT_EQ(log.Count(LOG_LEVEL_2, "error: tool without ReleaseCXTool is not freed: Tool10"), 2u);
}

// The tools of the list belong to the manager: End frees each once through
// its own library and lets go of that library, selected or not.
TEST_F(CXToolMGTest, EndFreesTheListedToolsThroughTheirLibraries) {
  loader.Export("a", "CreateCXTool", &CreateTool<40>);
  loader.Export("a", "ReleaseCXTool", &ReleaseTool);
  loader.Export("b", "CreateCXTool", &CreateTool<41>);
  loader.Export("b", "ReleaseCXTool", &ReleaseTool);
  // Tools of earlier tests whose libraries had no release export may still be here; without
  // clearing, the count of three below could fail.
  g_tools.clear();
  g_released.clear();
  Start("<tool_group name=\"g\"><tool path=\"a\"/><tool path=\"b\"/><tool path=\"a\"/></tool_group>");
  ASSERT_EQ(g_tools.size(), 3u);
  // After these two calls Tool40 is selected and Tool41 is the previous tool, so End has both
  // pointers to reset, not just the current one.
  mg.SetSelectTool(mg.GetCXToolFromName("Tool41"));
  mg.SetSelectTool(mg.GetCXToolFromName("Tool40"));
  mg.End();
  // The tools are freed in list order, and "a" is called twice because it made two tools.
  EXPECT_EQ(g_released, (std::vector<std::string>{"Tool40", "Tool41", "Tool40"}));
  EXPECT_TRUE(g_tools.empty());
  EXPECT_EQ(loader.Get("a").refs, 0);
  EXPECT_EQ(loader.Get("b").refs, 0);
  EXPECT_EQ(loader.bad_unloads, 0);
  EXPECT_EQ(mg.GetSelectTool(), nullptr);
  EXPECT_EQ(mg.GetPrevSelectTool(), nullptr);
  mg.End();  // a second end frees nothing twice
  EXPECT_EQ(g_released.size(), 3u);
}

TEST_F(CXToolMGTest, MalformedListsAreKeptAsBackupAndReplaced) {
  // A list that does not parse is kept as "<list>.bak"; the shipped list takes
  // its place, or the built-in default when nothing ships.
  loader.Export("a", "CreateCXTool", &CreateTool<20>);
  const std::string shipped_list =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxtool>\n<tool_group name=\"s\"><tool path=\"a\"/></tool_group>\n</cxtool>\n";
  WriteAll(dir.File("shipped.xml"), shipped_list);
  // Both bodies break XML rules: the first repeats an attribute, the second never closes its tool
  // element. The expected group count tells which list took over: six for the built-in one, one
  // for the shipped one.
  struct Case {
    const char* body;
    bool ships;
    int groups;
  } cases[] = {
      {"<tool_group name=\"g\"><tool path=\"a\" path=\"a\"/></tool_group>", false, 6},
      {"<tool_group name=\"g\"><tool path=\"a\"></tool_group>", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Without this the second round could pass on the backup left by the first.
    std::filesystem::remove(dir.File("tool.xml.bak"));
    mg.SetShippedFile(c.ships ? dir.File("shipped.xml") : "");
    Start(c.body);
    // Searches instead of comparing, because Start puts the header and root element around the
    // body.
    EXPECT_NE(ReadAll(dir.File("tool.xml.bak")).find(c.body), std::string::npos);
    EXPECT_EQ(mg.GetSizeOfToolGroup(), c.groups);
    if (c.ships) {
      EXPECT_EQ(ReadAll(dir.File("tool.xml")), shipped_list);
    } else {
      // The name of a built-in tool library is enough to recognise the default list.
      EXPECT_NE(ReadAll(dir.File("tool.xml")).find("Inkstroke.so"), std::string::npos);
    }
    // Both rounds use the same manager, so its groups have to go before the next Init.
    mg.End();
  }
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "faild load tool config xml file"), 2u);
}

TEST_F(CXToolMGTest, SelectionCallsAndPreviousTool) {
  loader.Export("a", "CreateCXTool", &CreateTool<30>);
  loader.Export("b", "CreateCXTool", &CreateTool<31>);
  Start("<tool_group name=\"g\"><tool path=\"a\"/><tool path=\"b\"/></tool_group>");
  // The cast holds because the exports of this test create nothing but FakeTool objects.
  auto* a = static_cast<FakeTool*>(mg.GetCXToolFromName("Tool30"));
  auto* b = static_cast<FakeTool*>(mg.GetCXToolFromName("Tool31"));
  ASSERT_TRUE(a && b);
  Canvex* facade = reinterpret_cast<Canvex*>(&mg);  // any address will do; tools only store it
  mg.SetCanvex(facade);
  Recorder rec, muted;
  // Registered like the other listener but muted, so it must hear nothing throughout the test.
  muted.m_IsMute = true;
  mg.AddEventListener(&rec);
  mg.AddEventListener(&muted);
  FakePane pane;

  mg.SetToolEditWndHandle(&pane);  // no tool yet: only cleared
  EXPECT_EQ(g_calls, std::vector<std::string>{"pane clear"});
  g_calls.clear();

  mg.SetSelectTool(a);
  // The order matters: the tool has its canvex before OnSelect runs, and the pane is cleared
  // before the new tool receives it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Tool30 canvex", "Tool30 select", "pane clear", "Tool30 pane"}));
  EXPECT_EQ(a->canvex(), facade);
  g_calls.clear();
  mg.SetSelectTool(a);  // already selected: nothing
  EXPECT_TRUE(g_calls.empty());

  mg.SetSelectTool(b);
  // The old tool is told to go neutral before the new one hears anything.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Tool30 neutral", "Tool31 canvex", "Tool31 select", "pane clear",
                                               "Tool31 pane"}));
  g_calls.clear();
  // Going back swaps the current and the previous tool instead of walking through a history: from
  // b the first call gives a, the second gives b again.
  mg.ReturnPrevSelectTool();
  EXPECT_EQ(mg.GetSelectTool(), a);
  mg.ReturnPrevSelectTool();
  EXPECT_EQ(mg.GetSelectTool(), b);

  // Deselecting clears the pane and hands it to no tool, and b is still remembered as the previous
  // one.
  mg.SetSelectTool(nullptr);
  EXPECT_EQ(g_calls.back(), "pane clear");
  EXPECT_EQ(mg.GetSelectTool(), nullptr);
  EXPECT_EQ(mg.GetPrevSelectTool(), b);

  using Pair = std::pair<ICXTool*, ICXTool*>;
  // Before any previous tool the listeners hear null as the previous one.
  EXPECT_EQ(rec.calls, (std::vector<Pair>{{a, nullptr}, {b, a}, {a, b}, {b, a}, {nullptr, b}}));
  EXPECT_TRUE(muted.calls.empty());

  g_calls.clear();
  mg.SetToolEditWndHandle(nullptr);
  mg.SetSelectTool(a);  // no pane attached: no pane calls
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Tool30 canvex", "Tool30 select"}));
  // Five changes were heard above and this one makes six. The count stays at six below, once the
  // listener has been removed.
  EXPECT_EQ(rec.calls.size(), 6u);
  mg.DeleteEventListener(&rec);
  mg.SetSelectTool(b);
  EXPECT_EQ(rec.calls.size(), 6u);
}

TEST_F(CXToolMGTest, UnwritableDefaultIsAlertedAndNoToolsLoad) {
  std::vector<std::string> alerts;
  // The hook captures a local vector, so the former hook is put back as soon as Init returns.
  platform::AlertHook previous = platform::SetAlertHook([&](const std::string& t) { alerts.push_back(t); });
  // The directory does not exist, so the list can neither be read nor the default written.
  mg.SetStartDir(dir.File("no_such_folder").c_str());
  mg.Init("tool.xml");
  platform::SetAlertHook(previous);
  EXPECT_EQ(alerts, std::vector<std::string>{"ツール設定ファイルの書き込みに失敗しました"});
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "faild load tool config xml file"), 1u);
  EXPECT_EQ(mg.GetSizeOfToolGroup(), 0);
}

TEST_F(CXToolMGTest, ResourceLockBits) {
  EXPECT_FALSE(mg.IsResourceLock(1));
  // The argument is a bit mask: 5 sets bits 1 and 4, so 1 is locked and 2 is not. Unlocking 5
  // clears both bits, which the check of 4 confirms.
  mg.ResourceLock(5);
  EXPECT_TRUE(mg.IsResourceLock(1));
  EXPECT_TRUE(mg.IsResourceLock(5));
  EXPECT_FALSE(mg.IsResourceLock(2));
  mg.ResourceUnlock(5);
  EXPECT_FALSE(mg.IsResourceLock(4));
}

TEST(CXToolGroup, ExportsCreateAndRelease) {
  CXToolGroup* g = CreateCXToolGroup();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetToolSize(), 0);
  EXPECT_EQ(g->GetToolAtIndex(0), nullptr);
  // Takes the address of the pointer and sets it to null, so the second call finds nothing to
  // free. A null address is accepted as well.
  ReleaseCXToolGroup(&g);
  EXPECT_EQ(g, nullptr);
  ReleaseCXToolGroup(&g);
  ReleaseCXToolGroup(nullptr);
}
