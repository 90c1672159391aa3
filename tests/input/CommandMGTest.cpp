// The command manager with plug-ins built for the tests (real libraries) and,
// for counting loads and unloads on failure paths, the fake loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeLibraryLoader.h"
#include "LogSession.h"
#include "TempDir.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXPluginExports.h"
#include "canvex/ICXCommand.h"
#include "platform/Alert.h"

namespace fs = std::filesystem;

namespace {

class HostCommand : public ICXCommand {};

// Runs the static command manager against a temporary start folder and collects its alerts in
// alerts_. The manager's state is shared by the whole process, so each test has to leave it ended.
class CommandMGTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    // Init is given relative folders in these tests, so the start folder has to be set before any
    // of them calls it.
    CXCommandMG::SetStartDir(dir_.path().c_str());
  }
  void TearDown() override {
    // End comes first because it can still raise alerts, as it does for a plug-in without a
    // release export. The hook captures this fixture, so it is cleared before the fixture is
    // destroyed.
    CXCommandMG::End();
    platform::SetAlertHook({});
  }
  // Copies test plug-ins into <start>/data/command_dll.
  void Install(const std::vector<std::string>& names) {
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    for (const auto& n : names) {
      fs::copy_file(fs::path(CX_TEST_PLUGIN_DIR) / "command" / (n + ".so"), folder / (n + ".so"));
    }
  }
  std::string NameOf(int id) {
    char buf[256];
    return CXCommandMG::GetCommandName(id, buf) ? buf : "<none>";
  }

  TempDir dir_;
  LogSession log_;
  std::vector<std::string> alerts_;
};

}  // namespace

TEST_F(CommandMGTest, IdsFollowNameOrderWithHostCommands) {
  // Listed out of order on purpose: the ids below must come from sorting the names, not from the
  // order of copying.
  Install({"Floodtint", "Clipsheet", "Dpiset"});
  // The backslashes are part of the test: the log line checked below shows the same folder with
  // forward slashes.
  CXCommandMG::Init(".\\data\\command_dll");
  EXPECT_EQ(CXCommandMG::GetCommandID("Clipsheet"), 50000);
  EXPECT_EQ(CXCommandMG::GetCommandID("Dpiset"), 50001);
  EXPECT_EQ(CXCommandMG::GetCommandID("Floodtint"), 50002);
  EXPECT_EQ(CXCommandMG::GetCommandID("floodtint"), -1);
  EXPECT_EQ(log_.Count(LOG_LEVEL_0, "load command dll, ./data/command_dll/Dpiset.so"), 1u);

  HostCommand twain;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("LoadFromTWAIN", &twain));
  EXPECT_EQ(CXCommandMG::GetCommandID("LoadFromTWAIN"), 50003);
  // A lower-case name sorts after every upper-case one; an upper-case one shifts the ids after it.
  HostCommand lower, upper;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("aaa", &lower));
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Copy", &upper));
  // The table now reads Clipsheet 50000, Copy 50001, Dpiset 50002, Floodtint 50003, LoadFromTWAIN
  // 50004, aaa 50005. An id is a position, so one looked up before an insertion may name another
  // command after it.
  EXPECT_EQ(NameOf(50000), "Clipsheet");
  EXPECT_EQ(NameOf(50001), "Copy");
  EXPECT_EQ(NameOf(50004), "LoadFromTWAIN");
  EXPECT_EQ(NameOf(50005), "aaa");
  EXPECT_EQ(NameOf(50006), "<none>");
  EXPECT_EQ(NameOf(49999), "<none>");
  // One past the last id: six commands from 50000 give 50006.
  EXPECT_EQ(CXCommandMG::GetMaxID(), 50006);

  char buf[256];
  ASSERT_TRUE(CXCommandMG::GetDisplayName("Dpiset", buf));
  EXPECT_STREQ(buf, "画像サイズ");
  ASSERT_TRUE(CXCommandMG::GetDisplayName(50004, buf));
  // A host command added by name alone shows that name; a plug-in shows the text from its own
  // export.
  EXPECT_STREQ(buf, "LoadFromTWAIN");
  EXPECT_FALSE(CXCommandMG::GetDisplayName("Nothing", buf));

  // A taken name is refused; removing works for either kind.
  EXPECT_FALSE(CXCommandMG::AddExtrnCommandToTable("Dpiset", &twain));
  // The refused host object must not have replaced the plug-in's entry. What this call makes is
  // not released here but left for End, which must manage without an alert although the entry is
  // removed next.
  EXPECT_EQ(CXCommandMG::CreateCXCommand("Dpiset") == &twain, false);
  EXPECT_TRUE(CXCommandMG::RemoveExtrnCommandToTable("Dpiset"));
  EXPECT_FALSE(CXCommandMG::RemoveExtrnCommandToTable("Dpiset"));
  // With Dpiset gone, Floodtint moves down from 50003 to 50002.
  EXPECT_EQ(CXCommandMG::GetCommandID("Floodtint"), 50002);

  CXCommandMG::End();
  EXPECT_EQ(CXCommandMG::GetMaxID(), 50000);
  EXPECT_FALSE(CXCommandMG::GetCommandName(50000, buf));
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(CommandMGTest, PluginObjectsAreMadePerRunAndReleasedThroughTheirLibrary) {
  Install({"Clipsheet", "Dpiset"});
  CXCommandMG::Init("data/command_dll");
  ICXCommand* a = CXCommandMG::CreateCXCommand("Dpiset");
  // Clipsheet holds 50000, so 50001 is Dpiset again: lookup by name and by id must reach the same
  // plug-in, yet make separate objects.
  ICXCommand* b = CXCommandMG::CreateCXCommand(50001);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a->GetName(), "Dpiset");
  EXPECT_STREQ(b->GetDisplayName(), "画像サイズ");
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 2u);
  CXCommandMG::ReleaseCXCommand(&a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 1u);

  // Host objects are handed out as they are and never released here.
  HostCommand host;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("LoadFromTWAIN", &host));
  ICXCommand* h = CXCommandMG::CreateCXCommand("LoadFromTWAIN");
  EXPECT_EQ(h, &host);
  CXCommandMG::ReleaseCXCommand(&h);
  // Unlike a plug-in's pointer, which release sets to null, a host pointer stays as it was.
  EXPECT_EQ(h, &host);
  EXPECT_EQ(CXCommandMG::CreateCXCommand("Nothing"), nullptr);
  EXPECT_EQ(CXCommandMG::CreateCXCommand(CXCommandMG::GetMaxID()), nullptr);

  CXCommandMG::End();  // releases b
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
}

TEST_F(CommandMGTest, BrokenPluginsAreReportedAndLeftOut) {
  Install({"Clipsheet", "NoDisplayName", "NoCreate", "NullCreate"});
  CXCommandMG::Init("data/command_dll");
  // The alert names the library left out.
  const std::string no_name = (dir_.path() / "data" / "command_dll" / "NoDisplayName.so").string();
  EXPECT_EQ(alerts_, (std::vector<std::string>{
                         "error: CXCommandMG::Init() GetProcAddress(), GetCXCommandDisplayNameJa in " + no_name}));
  EXPECT_EQ(CXCommandMG::GetCommandID("NoDisplayName"), -1);
  // Only the missing display name keeps a plug-in out of the table. NoCreate and NullCreate still
  // get ids, since their faults show only when an object is asked for.
  EXPECT_EQ(CXCommandMG::GetMaxID(), 50003);

  // Drops the alert from Init so that the next comparison sees only what creating raises.
  alerts_.clear();
  EXPECT_EQ(CXCommandMG::CreateCXCommand("NoCreate"), nullptr);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"error: CXCommandMG::CallDLL() GetProcAddress()"}));
  EXPECT_EQ(CXCommandMG::CreateCXCommand("NullCreate"), nullptr);
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "faild Create CXCommand in "), 1u);
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
}

// A plug-in copied only in part (its first pages: an interrupted install)
// is alerted by name and left out; the start goes on with the others.
TEST_F(CommandMGTest, APluginCutShortIsAlertedAndTheOthersLoad) {
  Install({"Clipsheet", "Dpiset"});
  const fs::path cut = dir_.path() / "data" / "command_dll" / "Floodtint.so";
  std::vector<uint8_t> bytes = ReadAllBytes((fs::path(CX_TEST_PLUGIN_DIR) / "command" / "Floodtint.so").string());
  // Without this check a smaller file would be padded with zeros by the resize instead of being
  // cut.
  ASSERT_GT(bytes.size(), 2000u);
  bytes.resize(2000);
  WriteAllBytes(cut.string(), bytes);

  CXCommandMG::Init("data/command_dll");
  EXPECT_EQ(alerts_, (std::vector<std::string>{"error: CXCommandMG::Init() LoadLibrary(), " + cut.string()}));
  EXPECT_EQ(log_.Count(LOG_LEVEL_0, "LoadLibrary last error = " + cut.string() + ": the file is cut short"), 1u);
  EXPECT_EQ(CXCommandMG::GetCommandID("Floodtint"), -1);
  EXPECT_EQ(CXCommandMG::GetCommandID("Dpiset"), 50001);
  ICXCommand* dpiset = CXCommandMG::CreateCXCommand("Dpiset");
  ASSERT_NE(dpiset, nullptr);
  CXCommandMG::ReleaseCXCommand(&dpiset);
}

TEST_F(CommandMGTest, MissingFolderLeavesOnlyHostCommands) {
  // Install is not called, so the folder does not exist; the manager must still start with an
  // empty table and give the first host command 50000.
  CXCommandMG::Init("data/command_dll");
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "can't find command dll dir"), 1u);
  EXPECT_EQ(CXCommandMG::GetMaxID(), 50000);
  HostCommand host;
  EXPECT_TRUE(CXCommandMG::AddExtrnCommandToTable("LoadFromTWAIN", &host));
  EXPECT_EQ(CXCommandMG::GetCommandID("LoadFromTWAIN"), 50000);
}

namespace {

// Exports for fake libraries: objects counted, release optional per library.
int g_live_fakes = 0;
// Counts itself in g_live_fakes, which shows whether an object was really destroyed, apart from
// the manager's own live count.
class FakeCommand : public ICXCommand {
 public:
  FakeCommand() { ++g_live_fakes; }
  ~FakeCommand() override { --g_live_fakes; }
};
// Every fake library reports the same display name, so the commands can be told apart only by
// their file names.
void FakeDisplayName(char* dst) { dst[0] = 'x', dst[1] = '\0'; }
ICXCommand* FakeCreate() { return new FakeCommand; }
ICXCommand* FakeCreateNull() { return nullptr; }
// Takes the address of the caller's pointer and clears it, the form a plug-in's release export
// has.
void FakeRelease(ICXCommand** pp) {
  delete *pp;
  *pp = nullptr;
}

}  // namespace

TEST_F(CommandMGTest, EveryFailurePathUnloadsItsLibrary) {
  FakeLibraryLoader loader;
  const fs::path folder = dir_.path() / "cmd";
  fs::create_directories(folder);
  // Empty files are enough: the folder listing needs only the names, and the fake loader supplies
  // the exports.
  for (const char* n : {"A", "B", "C", "D", "E"}) WriteAll((folder / (std::string(n) + ".so")).string(), "");
  auto lib = [&](const char* n) { return (folder / (std::string(n) + ".so")).string(); };
  // A: complete; B: no release; C: null factory; D: no factory; E: no display name.
  for (const char* n : {"A", "B", "C", "D"}) loader.Export(lib(n), "GetCXCommandDisplayNameJa", &FakeDisplayName);
  loader.Export(lib("A"), "CreateCXCommand", &FakeCreate);
  loader.Export(lib("A"), "ReleaseCXCommand", &FakeRelease);
  loader.Export(lib("B"), "CreateCXCommand", &FakeCreate);
  loader.Export(lib("C"), "CreateCXCommand", &FakeCreateNull);
  // Known to the loader but exporting nothing, so E loads and then fails on its display name.
  loader.Add(lib("E"));

  CXCommandMG::Init("cmd");
  // Init keeps no library loaded, neither the four it lists nor E, which it drops. A to D take
  // 50000 to 50003.
  EXPECT_EQ(loader.TotalRefs(), 0);
  EXPECT_EQ(CXCommandMG::GetMaxID(), 50004);

  ICXCommand* b = CXCommandMG::CreateCXCommand("B");
  ICXCommand* a = CXCommandMG::CreateCXCommand("A");
  EXPECT_EQ(CXCommandMG::CreateCXCommand("C"), nullptr);
  EXPECT_EQ(CXCommandMG::CreateCXCommand("D"), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Each live object holds one reference to its library, here A's and B's. The failed attempts on
  // C and D must have given theirs back.
  EXPECT_EQ(loader.TotalRefs(), 2);
  EXPECT_EQ(g_live_fakes, 2);

  // End releases A although B, met first or not, has no release export.
  alerts_.clear();
  CXCommandMG::End();
  // Exactly one alert, for B: its library is still unloaded, though its object could not be
  // released.
  EXPECT_EQ(alerts_, (std::vector<std::string>{"error: CXCommandMG::ReleaseCXCommand() GetProcAddress()"}));
  EXPECT_EQ(loader.TotalRefs(), 0);
  EXPECT_EQ(loader.bad_unloads, 0);
  EXPECT_EQ(g_live_fakes, 1);  // B's object cannot be freed by its own code
  // The object outlived End and its code belongs to the test itself, so it can be deleted here,
  // which also brings g_live_fakes back to 0. The pointer a is already dangling by now, as End
  // released that object.
  delete b;
}
