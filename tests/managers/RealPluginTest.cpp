// The managers with the system loader and libraries built for the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogSession.h"
#include "TempDir.h"
#include "canvex/CXToolMG.h"
#include "canvex/EffectMG.h"
#include "canvex/ICXTool.h"
#include "canvex/IEffect.h"
#include "platform/Alert.h"

namespace {

const std::string kPluginDir = CX_TEST_PLUGIN_DIR;

class RealPluginTest : public testing::Test {
 protected:
  RealPluginTest() {
    previous_ = platform::SetAlertHook([this](const std::string& t) { alerts.push_back(t); });
  }
  ~RealPluginTest() override { platform::SetAlertHook(previous_); }

  LogSession log;
  TempDir dir;
  std::vector<std::string> alerts;

 private:
  platform::AlertHook previous_;
};

}  // namespace

TEST_F(RealPluginTest, ToolListLoadsALibraryNamedTheWindowsWay) {
  // The list names the library as the older program did: "\\" and ".dll".
  std::string windows_path = kPluginDir + "\\TestTool.dll";
  WriteAll(dir.File("tool.xml"), "<cxtool><tool_group name=\"g\"><tool path=\"" + windows_path +
                                     "\"/></tool_group></cxtool>");
  CXToolMG mg;
  mg.SetStartDir(dir.path().c_str());
  mg.Init("tool.xml");
  ASSERT_EQ(mg.GetSizeOfToolNode(0), 1);
  ICXTool* tool = mg.GetCXToolFromName("Testtool");
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->GetDisplayName(), "試験ツール");
  EXPECT_NE(tool->GetDllHandle(), nullptr);
  mg.End();  // frees the tool through its library
}

TEST_F(RealPluginTest, RelativeListPathsAreTakenFromTheStartFolderNotTheCurrentOne) {
  // The current folder (the test's) holds no data/tool_dll; the start folder does.
  std::filesystem::create_directories(dir.File("data/tool_dll"));
  std::filesystem::copy_file(kPluginDir + "/TestTool.so", dir.File("data/tool_dll/TestTool.so"));
  ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(dir.path()));
  WriteAll(dir.File("tool.xml"),
           "<cxtool><tool_group name=\"g\"><tool path=\"./data/tool_dll/TestTool.so\"/></tool_group></cxtool>");
  CXToolMG mg;
  mg.SetStartDir(dir.path().c_str());
  mg.Init("tool.xml");
  ICXTool* tool = mg.GetCXToolFromName("Testtool");
  ASSERT_NE(tool, nullptr);
  mg.End();
}

TEST_F(RealPluginTest, EffectLibraryIsLoadedPerUse) {
  WriteAll(dir.File("not_a_library.so"), "this is not an ELF file");
  WriteAll(dir.File("effect.xml"), "<cxeffect><effect_group name=\"試験\"><effect path=\"" + kPluginDir +
                                       "/TestEffect.so\"/><effect path=\"" + dir.File("not_a_library.so") +
                                       "\"/></effect_group></cxeffect>");
  EffectMG mg;
  mg.SetStartDir(dir.path().c_str());
  mg.Init("effect.xml");
  // A file that is there but does not load is alerted, with the reason logged.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "error: EffectMG::Init() LoadLibrary(), " + dir.File("not_a_library.so"));
  EXPECT_EQ(log.Count(LOG_LEVEL_2, "loader: "), 1u);
  ASSERT_EQ(mg.GetEffectTree().size(), 1u);
  EXPECT_EQ(mg.GetEffectTree()[0].effects, std::vector<std::string>{"試験効果"});
  IEffect* a = mg.CreateEffect("試験効果");
  IEffect* b = mg.CreateEffect("試験効果");
  ASSERT_TRUE(a && b);
  mg.ReleaseEffect(a);
  EXPECT_EQ(a, nullptr);
  // b still works after a and its hold on the library are gone.
  EXPECT_TRUE(b->Init(nullptr));
  mg.End();
  EXPECT_EQ(mg.GetLiveEffectCount(), 0u);
}
