/*
 * Drives EffectMG with fake plug-in libraries to check how it turns the XML effect list into a
 * sorted tree, creates effects by display name and releases them. Init loads a library just to
 * read its name, while each created effect holds a load of its own until it is released or the
 * manager ends. The fake loader counts these loads, g_alive tracks the objects, and AlertCounter
 * collects what the user would be shown. Tests differ mainly in which exports a library gets,
 * since a missing one shows up at a different stage: start-up, creation or release.
 */
#include "canvex/EffectMG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FakeLibraryLoader.h"
#include "LogSession.h"
#include "TempDir.h"
#include "canvex/IEffect.h"
#include "platform/Alert.h"

namespace {

// The fakes count themselves, to show every object is released once.
struct FakeEffect : IEffect {
  // The number tells which library made the object, so a test can see which of several equally
  // named effects was chosen.
  explicit FakeEffect(int lib) : library(lib) {}
  void Edit(std::shared_ptr<ImgFile>) override {}
  void SetEditDialog(IEffectEditDialog*) override {}
  int library;
};
// Holds the fakes created through an export and not yet released. The fixture requires it to be
// empty after each test, so a forgotten release fails the test that caused it.
std::set<FakeEffect*> g_alive;

// The library number is a template argument because an export is a plain function and cannot carry
// state.
template <int N>
IEffect* CreateFake() {
  auto* e = new FakeEffect(N);
  g_alive.insert(e);
  return e;
}
// Takes the object out of g_alive and deletes it as the type it was created with, then sets the
// caller's pointer to null.
void ReleaseFake(IEffect** p) {
  auto* e = static_cast<FakeEffect*>(*p);
  g_alive.erase(e);
  delete e;
  *p = nullptr;
}
// Valid only for objects made by these fakes, as the cast is unchecked.
int LibraryOf(IEffect* e) { return static_cast<FakeEffect*>(e)->library; }

// The unary plus turns the lambda into a plain function pointer, which works only without
// captures. The text should therefore be a literal.
#define DISPLAY_NAME(text) +[](char* out) { std::strcpy(out, text); }

// Counts alerts instead of showing them.
class AlertCounter {
 public:
  // Keeps the hook it replaces, so that the destructor can put it back. The new hook captures
  // this, so the object must stay at its address for as long as the hook is set.
  AlertCounter() {
    previous_ = platform::SetAlertHook([this](const std::string& t) { texts.push_back(t); });
  }
  ~AlertCounter() { platform::SetAlertHook(previous_); }
  std::vector<std::string> texts;

 private:
  platform::AlertHook previous_;
};

// Compared byte for byte with the file the manager writes, CRLF line ends included. It holds six
// groups and 1 + 2 + 4 + 2 + 4 + 1 = 14 effects.
const char* const kDefaultEffectList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<cxeffect>\r\n"
    "  <effect_group name=\"2値化\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_twotone.so\" />\r\n"
    "  </effect_group>\r\n"
    "\r\n"
    "  <effect_group name=\"色調補正\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_umber.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_vividness.so\" />\r\n"
    "  </effect_group>\r\n"
    "\r\n"
    "  <effect_group name=\"画像効果\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_negate.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_dreamglow.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_scatter.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_tapewarp.so\" />\r\n"
    "  </effect_group>\r\n"
    "\r\n"
    "  <effect_group name=\"エッジ抽出\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_rimgrad.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_rimcurve.so\" />\r\n"
    "  </effect_group>\r\n"
    "\r\n"
    "  <effect_group name=\"ぼかし\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_softhaze.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_despeck.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_edgekeep.so\" />\r\n"
    "    <effect path=\"./data/effect_dll/fx_streak.so\" />\r\n"
    "  </effect_group>\r\n"
    "\r\n"
    "  <effect_group name=\"画像補正\">\r\n"
    "    <effect path=\"./data/effect_dll/fx_mend.so\" />\r\n"
    "  </effect_group>\r\n"
    "</cxeffect>\r\n";

class EffectMGTest : public testing::Test {
 protected:
  // The managers are locals of the test bodies and are gone by now, so an object still alive here
  // was leaked.
  void TearDown() override { EXPECT_TRUE(g_alive.empty()); }

  // Writes the list into the temporary start directory and starts a manager on it.
  void Start(EffectMG& mg, const std::string& list) {
    // With an empty list no file is written, and the manager meets the start directory as it is.
    if (!list.empty()) WriteAll(dir.File("effect.xml"), list);
    mg.SetStartDir(dir.path().c_str());
    mg.Init("effect.xml");
  }
  // Adds the header and root element only; the body goes in unchecked, so broken XML can be built
  // with it too.
  static std::string List(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxeffect>\n" + body + "</cxeffect>\n";
  }

  LogSession log;
  TempDir dir;
  FakeLibraryLoader loader;
  // As a fixture member it catches the alerts of the whole test, including those raised while a
  // manager is destroyed.
  AlertCounter alerts;
};

}  // namespace

TEST_F(EffectMGTest, MissingListWritesTheDefaultAndListsTheInstalledEffect) {
  loader.Export("./data/effect_dll/fx_softhaze.so", "GetEffectDisplayNameJa", DISPLAY_NAME("ガウシアンフィルター"));
  loader.Export("./data/effect_dll/fx_softhaze.so", "CreateCXEffect", &CreateFake<1>);
  loader.Export("./data/effect_dll/fx_softhaze.so", "ReleaseCXEffect", &ReleaseFake);
  EffectMG mg;
  mg.SetStartDir(dir.path().c_str());
  // The backslash form must lead to effect.xml in the start directory, where the next line reads
  // it.
  mg.Init(".\\effect.xml");
  EXPECT_EQ(ReadAll(dir.File("effect.xml")), kDefaultEffectList);
  // Missing optional plug-ins are logged, not alerted.
  EXPECT_TRUE(alerts.texts.empty());
  // One of the fourteen listed libraries is installed, which leaves thirteen warnings. The
  // searched text stops at the prefix the library names share.
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "error: EffectMG::Init() LoadLibrary(), ./data/effect_dll/fx_"), 13u);
  const std::vector<EffectTreeGroup> tree = mg.GetEffectTree();
  // The names come back sorted, not in list order. Their first bytes in cp932 are 0x32 for 2, 0x82
  // for ぼ, 0x83 for エ, 0x89 for 画 and 0x90 for 色; the two names starting with 画像 are decided by
  // their third character.
  std::vector<std::string> names;
  for (const EffectTreeGroup& g : tree) {
    names.push_back(g.name);
    // A group whose libraries are all missing is still listed, just without effects.
    EXPECT_EQ(g.effects.size(), g.name == "ぼかし" ? 1u : 0u) << g.name;
  }
  // Byte order of the names in cp932.
  EXPECT_EQ(names, (std::vector<std::string>{"2値化", "ぼかし", "エッジ抽出", "画像効果", "画像補正", "色調補正"}));
  EXPECT_EQ(tree[1].effects, std::vector<std::string>{"ガウシアンフィルター"});
  EXPECT_EQ(loader.TotalRefs(), 0);  // the library was unloaded after its name was read

  // Creating loads the library again, since start-up kept only the name. Releasing drops that load
  // and sets the caller's pointer to null.
  IEffect* e = mg.CreateEffect("ガウシアンフィルター");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(loader.TotalRefs(), 1);
  mg.ReleaseEffect(e);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(loader.TotalRefs(), 0);
}

TEST_F(EffectMGTest, GroupsAndEffectsFollowCp932ByteOrder) {
  // UTF-8 would order these 漢, Ａ, ｶﾅ; cp932 orders Ａ (0x82), 漢 (0x8A), ｶﾅ (0xB6).
  loader.Export("e1", "GetEffectDisplayNameJa", DISPLAY_NAME("ｶﾅ"));
  loader.Export("e2", "GetEffectDisplayNameJa", DISPLAY_NAME("漢"));
  loader.Export("e3", "GetEffectDisplayNameJa", DISPLAY_NAME("Ａ"));
  EffectMG mg;
  // The effects are listed in the reverse of the expected order, so keeping the list order cannot
  // pass. The libraries export nothing but a name, which is enough to appear in the tree.
  Start(mg, List("<effect_group name=\"漢\"><effect path=\"e1\"/><effect path=\"e2\"/><effect path=\"e3\"/></effect_group>"
                 "<effect_group name=\"ｶﾅ\"/><effect_group name=\"Ａ\"/>"));
  const std::vector<EffectTreeGroup> tree = mg.GetEffectTree();
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].name, "Ａ");
  EXPECT_EQ(tree[1].name, "漢");
  EXPECT_EQ(tree[2].name, "ｶﾅ");
  EXPECT_EQ(tree[1].effects, (std::vector<std::string>{"Ａ", "漢", "ｶﾅ"}));
}

TEST_F(EffectMGTest, FirstOfEqualNamesWins) {
  // All three libraries share one display name, so only the library number in the created object,
  // 1 to 3, tells them apart.
  for (const char* lib : {"a", "b", "c"}) loader.Export(lib, "ReleaseCXEffect", &ReleaseFake);
  loader.Export("a", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  loader.Export("b", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  loader.Export("c", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  loader.Export("a", "CreateCXEffect", &CreateFake<1>);
  loader.Export("b", "CreateCXEffect", &CreateFake<2>);
  loader.Export("c", "CreateCXEffect", &CreateFake<3>);
  EffectMG mg;
  // Group "z" lists a before b; group "m" sorts first and holds c; the
  // second group "z" and the unnamed group are never listed.
  Start(mg, List("<effect path=\"b\"/>"
                 "<effect_group name=\"z\"><effect path=\"a\"/><effect path=\"b\"/></effect_group>"
                 "<effect_group name=\"m\"><effect path=\"c\"/></effect_group>"
                 "<effect_group name=\"z\"><effect path=\"b\"/></effect_group>"
                 "<effect_group><effect path=\"b\"/></effect_group>"));
  const std::vector<EffectTreeGroup> tree = mg.GetEffectTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].name, "m");
  // The two equal names within "z" become a single entry.
  EXPECT_EQ(tree[1].effects, std::vector<std::string>{"blur"});
  IEffect* e = mg.CreateEffect("blur");
  // The search follows the sorted groups, not the list: "m" comes before "z", so library c with
  // number 3 is used although a is listed earlier.
  EXPECT_EQ(LibraryOf(e), 3);
  mg.ReleaseEffect(e);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(EffectMGTest, EachCreateHoldsItsOwnLibraryUntilReleased) {
  loader.Export("fx", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  loader.Export("fx", "CreateCXEffect", &CreateFake<1>);
  loader.Export("fx", "ReleaseCXEffect", &ReleaseFake);
  EffectMG mg;
  Start(mg, List("<effect_group name=\"g\"><effect path=\"fx\"/></effect_group>"));
  IEffect* a = mg.CreateEffect("blur");
  IEffect* b = mg.CreateEffect("blur");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Two effects from one library mean two loads, so releasing one cannot unload the code the other
  // still runs.
  EXPECT_EQ(loader.Get("fx").refs, 2);
  mg.ReleaseEffect(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(loader.Get("fx").refs, 1);
  EXPECT_EQ(g_alive.size(), 1u);

  // A pointer the manager did not hand out is left to its owner.
  FakeEffect foreign(9);
  // This object lives on the stack and was never in g_alive, so passing it to a release export
  // would delete memory that is not on the heap. The manager must recognise it as not its own and
  // leave the pointer and the load count alone.
  IEffect* f = &foreign;
  mg.ReleaseEffect(f);
  EXPECT_EQ(f, &foreign);
  IEffect* none = nullptr;
  mg.ReleaseEffect(none);
  EXPECT_EQ(loader.Get("fx").refs, 1);

  EXPECT_EQ(mg.CreateEffect("nothing by this name"), nullptr);
  EXPECT_TRUE(alerts.texts.empty());  // an unknown name is no error
  // A null name is treated like an unknown one: the result is null and no alert is raised.
  EXPECT_EQ(mg.CreateEffect(nullptr), nullptr);
  // From here on b points to a freed object and must not be used.
  mg.End();  // releases b
  EXPECT_EQ(loader.Get("fx").refs, 0);
  EXPECT_EQ(mg.GetLiveEffectCount(), 0u);
  EXPECT_EQ(mg.GetEffectTree().size(), 1u);  // the groups stay
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(loader.bad_unloads, 0);
}

TEST_F(EffectMGTest, BrokenLibrariesAreAlertedAndLeftOut) {
  // Each library breaks at a later stage than the one before: "no_name" at start-up, "no_create"
  // at creation, "no_release" only at release. The last two still appear in the tree, because Init
  // asks for the name alone.
  loader.Add("no_name");                                                       // lacks GetEffectDisplayNameJa
  loader.Export("no_create", "GetEffectDisplayNameJa", DISPLAY_NAME("nc"));  // lacks CreateCXEffect
  loader.Export("no_release", "GetEffectDisplayNameJa", DISPLAY_NAME("nr"));
  loader.Export("no_release", "CreateCXEffect", &CreateFake<4>);
  EffectMG mg;
  Start(mg, List("<effect_group name=\"g\"><effect path=\"no_name\"/><effect path=\"no_create\"/>"
                 "<effect path=\"no_release\"/><effect path=\"not_installed\"/><tool path=\"x\"/></effect_group>"));
  // Only the library that loads but lacks its name is alerted. The one that is not installed and
  // the unknown tag are just logged.
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0], "error: EffectMG::Init() GetProcAddress(), GetEffectDisplayNameJa in no_name");
  EXPECT_EQ(mg.GetEffectTree()[0].effects, (std::vector<std::string>{"nc", "nr"}));
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "effect config xml: unkown tag tool"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "LoadLibrary(), not_installed"), 1u);
  EXPECT_EQ(log.Count(LOG_LEVEL_2, "GetEffectDisplayNameJa in no_name"), 1u);
  EXPECT_EQ(loader.TotalRefs(), 0);

  EXPECT_EQ(mg.CreateEffect("nc"), nullptr);
  EXPECT_EQ(alerts.texts.back(), "error: EffectMG::CreateEffect() GetProcAddress()");
  // A failed creation gives back the load it took.
  EXPECT_EQ(loader.Get("no_create").refs, 0);

  // Without its release export the object cannot be freed: it stays alive
  // with its library loaded, and the caller keeps the pointer.
  IEffect* e = mg.CreateEffect("nr");
  ASSERT_NE(e, nullptr);
  // ReleaseEffect can change the pointer passed to it, so a copy is needed to show that it was
  // left alone here. The copy also lets the test free the object at the end.
  IEffect* kept = e;
  mg.ReleaseEffect(e);
  EXPECT_EQ(e, kept);
  EXPECT_EQ(alerts.texts.back(), "error: EffectMG::ReleaseEffect() GetProcAddress()");
  EXPECT_EQ(loader.Get("no_release").refs, 1);
  mg.End();
  // End stops counting the effect although it could not be freed.
  EXPECT_EQ(mg.GetLiveEffectCount(), 0u);
  ReleaseFake(&kept);  // the test frees what the plug-in could not
}

TEST_F(EffectMGTest, LibraryRemovedAfterStartUpIsAlertedAtCreate) {
  loader.Export("fx", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  EffectMG mg;
  Start(mg, List("<effect_group name=\"g\"><effect path=\"fx\"/></effect_group>"));
  // Start-up has already read the name, so the effect is still known, but the load at creation
  // fails. Here the user asked for the effect, so this is alerted, while a library missing at
  // start-up is only logged.
  loader.Remove("fx");
  EXPECT_EQ(mg.CreateEffect("blur"), nullptr);
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"error: EffectMG::CreateEffect() LoadLibrary()"});
}

TEST_F(EffectMGTest, MalformedListIsKeptAsBackupAndReplaced) {
  loader.Export("fx", "GetEffectDisplayNameJa", DISPLAY_NAME("blur"));
  // The effect element is never closed, so the list does not parse; the shipped list is the same
  // with the element closed.
  const std::string broken = List("<effect_group name=\"g\"><effect path=\"fx\"></effect_group>");
  const std::string shipped = List("<effect_group name=\"g\"><effect path=\"fx\"/></effect_group>");
  WriteAll(dir.File("shipped.xml"), shipped);
  for (bool ships : {false, true}) {
    SCOPED_TRACE(ships);
    // Removes the backup of the first round, so the second has to write its own.
    std::filesystem::remove(dir.File("effect.xml.bak"));
    // A new manager for each round, so nothing loaded in the first one can satisfy the checks of
    // the second.
    EffectMG mg;
    mg.SetShippedFile(ships ? dir.File("shipped.xml") : "");
    Start(mg, broken);
    // The backup must equal the damaged list exactly, so that no edit of the user is lost.
    EXPECT_EQ(ReadAll(dir.File("effect.xml.bak")), broken);
    if (ships) {
      EXPECT_EQ(ReadAll(dir.File("effect.xml")), shipped);
      ASSERT_EQ(mg.GetEffectTree().size(), 1u);
      EXPECT_EQ(mg.GetEffectTree()[0].effects, std::vector<std::string>{"blur"});
    } else {
      // The built-in list, whose libraries are not installed here.
      EXPECT_NE(ReadAll(dir.File("effect.xml")).find("fx_softhaze.so"), std::string::npos);
      for (const EffectTreeGroup& g : mg.GetEffectTree()) EXPECT_TRUE(g.effects.empty()) << g.name;
    }
  }
  // The user is told each time, with where the damaged list was kept.
  ASSERT_EQ(alerts.texts.size(), 2u);
  // The rest of the message is left open; only the path of the backup is required in it.
  for (const std::string& t : alerts.texts) EXPECT_NE(t.find(dir.File("effect.xml.bak")), std::string::npos) << t;
  EXPECT_EQ(log.Count(LOG_LEVEL_1, "faild load effect config xml file"), 2u);
}

TEST_F(EffectMGTest, UnwritableDefaultIsAlerted) {
  EffectMG mg;
  // The directory does not exist, so the default list cannot be written there.
  mg.SetStartDir(dir.File("no_such_folder").c_str());
  mg.Init("effect.xml");
  ASSERT_EQ(alerts.texts.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and lets anything follow.
  EXPECT_EQ(alerts.texts[0].rfind("エフェクト設定ファイルの書き込みに失敗しました", 0), 0u);
  // The built-in list is not used from memory when it cannot be written: the tree stays without
  // groups.
  EXPECT_TRUE(mg.GetEffectTree().empty());
}
