// The facade's input routing and command running, against a recording tool
// and recording commands (host objects and test plug-ins).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "LogSession.h"
#include "RoutingFakes.h"
#include "TempDir.h"
#include "canvex/IInputRevise.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXKeyCode.h"
#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"
#include "platform/WinTypes.h"
#include "plugins/TestCommandData.h"

namespace fs = std::filesystem;

namespace {

uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }

// A small document shown at 200 % in a window of 300 x 200.
std::shared_ptr<ImgFile> ZoomedDocument() {
  auto doc = CreateCXImgFile();
  doc->Init(cv::Size(64, 48));
  RECT client{0, 0, 300, 200};
  doc->OnWindowReSize(&client);
  doc->SetViewSize(200);
  return doc;
}

_CX_INPUT_DATA At(double x, double y) { return {x, y, 1.0, 0.0, 1.5, 0.5}; }

class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    fs::create_directories(dir_.path() / "config");
    WriteAll(dir_.File("config/tool.xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxtool><tool_group name=\"g\"></tool_group></cxtool>\n");
    InstallPlugins();
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init("config.ini", "cxtest", "log"));
    CXToolGroup* group = c_.GetToolGroupAtIndex(0);
    ASSERT_NE(group, nullptr);
    group->AddTool(&pen_);
    group->AddTool(&hand_);
    c_.SetSelectTool(&pen_);
    c_.SetActiveFile(ZoomedDocument());
    c_.SetTickSource(&FakeTick);
    // The configured smoothing (the default configuration's) is selected at start.
    EXPECT_EQ(c_.GetInputReviseMG()->GetInputReviseName(), "G補正8");
    c_.SelectInputRevise("補正無し");
    calls_.clear();
  }
  void TearDown() override {
    c_.End();
    platform::SetAlertHook({});
  }
  virtual void InstallPlugins() {}

  void Click(double x, double y, std::vector<_CX_INPUT_DATA> moves = {}) {
    auto d = At(x, y);
    c_.OnMouseLButtonDown(1, &d);
    for (auto& m : moves) c_.OnMouseMove(1, &m);
    auto u = moves.empty() ? At(x, y) : moves.back();
    c_.OnMouseLButtonUp(0, &u);
  }

  TempDir dir_;
  LogSession log_;
  CallLog calls_;
  std::vector<std::string> alerts_;
  RecordingTool pen_{"Inkstroke", &calls_};
  RecordingTool hand_{"Glidepan", &calls_};
  Canvex c_;
};

}  // namespace

TEST_F(RoutingTest, UnsmoothedStrokeReachesTheSelectedTool) {
  Click(1, 2, {At(3, 4), At(5, 6)});
  EXPECT_EQ(calls_, (CallLog{"Inkstroke down 1,2", "Inkstroke move 3,4", "Inkstroke drag 3,4", "Inkstroke move 5,6",
                             "Inkstroke drag 5,6", "Inkstroke up 5,6"}));
  // With the button up a move is only a move.
  calls_.clear();
  auto m = At(7, 8);
  c_.OnMouseMove(0, &m);
  EXPECT_EQ(calls_, (CallLog{"Inkstroke move 7,8"}));

  // No active document: nothing of a stroke is delivered, not even the release.
  c_.SetActiveFile(nullptr);
  calls_.clear();
  Click(1, 1, {At(2, 2)});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(RoutingTest, CoordinatesAsTheReceiverAsks) {
  pen_.flag = CX_INPUT_DATA_IMAGE_POS;
  auto d = At(10, 20);
  c_.OnMouseLButtonDown(1, &d);
  auto expected = At(10, 20);
  c_.GetActiveFile()->ConvertPosWndToImg(&expected);
  ASSERT_NE(expected.x, 10.0);  // the view does transform
  EXPECT_EQ(d.x, expected.x);     // converted in the caller's record
  EXPECT_EQ(d.y, expected.y);
  EXPECT_EQ(calls_, (CallLog{Pt("Inkstroke down", &expected)}));

  // An unknown flag drops every event and is reported once, without a box.
  pen_.flag = 7;
  calls_.clear();
  Click(1, 2, {At(3, 3), At(4, 4)});
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "ICXTool::GetInputDataFlag() return unknown flag"), 1u);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(RoutingTest, SmoothedStrokeIsResampled) {
  pen_.revise = true;
  Click(0, 0, {At(4, 0)});
  EXPECT_EQ(calls_, (CallLog{"Inkstroke down 0,0", "Inkstroke move 4,0", "Inkstroke drag 0,0", "Inkstroke drag 1,0",
                             "Inkstroke drag 2,0", "Inkstroke drag 3,0", "Inkstroke up 4,0"}));

  // Steps of 0, below 0.1 or not a number are raised to 0.1.
  for (double step : {0.0, -3.0, 0.05, std::numeric_limits<double>::quiet_NaN()}) {
    pen_.step = step;
    calls_.clear();
    Click(0, 0, {At(0.95, 0)});  // steps of 0.1 at t = 0 ... 0.947
    EXPECT_EQ(calls_.size(), 1u + 1u + 10u + 1u) << step;
  }

  // A far jump at the smallest step (a billion steps): the points of one event
  // are capped and the path starts where it was; the last one is the release.
  pen_.step = 0.1;
  calls_.clear();
  auto d = At(0, 0);
  auto u = At(1e8, 0);
  c_.OnMouseLButtonDown(1, &d);
  c_.OnMouseLButtonUp(0, &u);
  ASSERT_EQ(calls_.size(), 1u + IInputRevise::kMaxPointsPerSegment);
  EXPECT_EQ(calls_[1], "Inkstroke drag 0,0");
  EXPECT_EQ(calls_.back().rfind("Inkstroke up 9.99", 0), 0u) << calls_.back();

  // A release whose smoothing yields no point (an endless jump) still arrives.
  calls_.clear();
  u = At(std::numeric_limits<double>::infinity(), 0);
  c_.OnMouseLButtonDown(1, &d);
  c_.OnMouseLButtonUp(0, &u);
  EXPECT_EQ(calls_, (CallLog{"Inkstroke down 0,0", "Inkstroke up inf,0"}));
}

TEST_F(RoutingTest, RunningCommandTakesAllInputUntilItEnds) {
  RecordingCommand cmd("Fillcmd", &calls_);
  cmd.steps = 2;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Fillcmd", &cmd));
  ASSERT_TRUE(c_.RunCommandAsync("Fillcmd", nullptr));
  EXPECT_EQ(c_.GetRunningCommand(), &cmd);
  Click(1, 1);
  POINT p{5, 6};
  c_.OnMouseRButtonDown(0, &p);
  c_.OnKeyboardDown('q', 0);
  c_.OnDraw(nullptr);
  EXPECT_EQ(calls_, (CallLog{"Fillcmd init", "Fillcmd down 1,1", "Fillcmd up 1,1", "Fillcmd rdown 5,6",
                             "Fillcmd key 113 0", "Fillcmd draw", "Inkstroke draw"}));
  calls_.clear();
  c_.OnIdle();
  c_.OnIdle();
  c_.OnIdle();  // nothing runs any more
  EXPECT_EQ(calls_, (CallLog{"Fillcmd run", "Fillcmd run", "Fillcmd end"}));
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  calls_.clear();
  c_.OnKeyboardDown('q', 0);
  EXPECT_EQ(calls_, (CallLog{"Inkstroke key 113 0"}));
  CXCommandMG::RemoveExtrnCommandToTable("Fillcmd");
}

TEST_F(RoutingTest, StartingAndRefusingCommands) {
  RecordingCommand first("Acmd", &calls_), refuses("Bcmd", &calls_), loop("Ccmd", &calls_);
  refuses.accept = false;
  loop.steps = 3;
  for (auto* c : {&first, &refuses, &loop}) ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(c->GetName(), c));

  ASSERT_TRUE(c_.RunCommandAsync(c_.GetCommandID("Acmd"), nullptr));
  // An unknown id still ends the running command.
  EXPECT_FALSE(c_.RunCommandAsync(c_.GetMaxCommandID(), nullptr));
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  // A refused start never runs and gets no End.
  EXPECT_FALSE(c_.RunCommandAsync("Bcmd", nullptr));
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  // RunCommand runs to the end within the call.
  EXPECT_TRUE(c_.RunCommand("Ccmd", nullptr));
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  EXPECT_EQ(calls_, (CallLog{"Acmd init", "Acmd end", "Bcmd init", "Ccmd init", "Ccmd run", "Ccmd run",
                             "Ccmd run", "Ccmd end"}));
  EXPECT_EQ(log_.Count(LOG_LEVEL_0, "Canvex::RunCommandAsync() cm_name=Acmd"), 1u);
  for (const char* n : {"Acmd", "Bcmd", "Ccmd"}) CXCommandMG::RemoveExtrnCommandToTable(n);
}

TEST_F(RoutingTest, CommandStartedFromInsideACommandEndsItAfterItReturns) {
  RecordingCommand outer("Outer", &calls_), inner("Inner", &calls_);
  outer.steps = 5;
  outer.on_run = [](Canvex* c) { c->RunCommandAsync("Inner", nullptr); };
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Outer", &outer));
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Inner", &inner));
  ASSERT_TRUE(c_.RunCommandAsync("Outer", nullptr));
  c_.OnIdle();
  EXPECT_EQ(c_.GetRunningCommand(), &inner);
  EXPECT_EQ(calls_, (CallLog{"Outer init", "Outer run", "Inner init", "Outer end"}));
  c_.OnIdle();  // Inner finishes before the objects go
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);

  // The same from a handler: the key still reaches the command that had it.
  calls_.clear();
  outer.steps = 1;
  ASSERT_TRUE(c_.RunCommandAsync("Outer", nullptr));
  outer.on_key = [this] { c_.RunCommandAsync("Inner", nullptr); };
  c_.OnKeyboardDown('k', 0);
  EXPECT_EQ(c_.GetRunningCommand(), &inner);
  EXPECT_EQ(calls_, (CallLog{"Outer init", "Inner init", "Outer key 107 0", "Outer end"}));
  c_.OnIdle();
  CXCommandMG::RemoveExtrnCommandToTable("Outer");
  CXCommandMG::RemoveExtrnCommandToTable("Inner");
}

TEST_F(RoutingTest, ShortcutsRunTheirCommandOnEveryPress) {
  RecordingCommand back("Backstep", &calls_);
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Backstep", &back));
  // The default key map binds Ctrl+z to "Backstep" and "h" to a command that is not installed.
  EXPECT_TRUE(c_.OnKeyboardDown('z', CX_KEY_MOD_CTRL));
  EXPECT_TRUE(c_.OnKeyboardDown('z', CX_KEY_MOD_CTRL));  // key repeat
  EXPECT_FALSE(c_.OnKeyboardDown('h', 0));
  EXPECT_EQ(c_.GetRunningCommand(), &back);  // an uninstalled binding ends nothing
  EXPECT_EQ(calls_, (CallLog{"Backstep init", "Backstep key 122 1", "Backstep end", "Backstep init",
                             "Backstep key 122 1", "Backstep key 104 0"}));
  c_.OnIdle();
  CXCommandMG::RemoveExtrnCommandToTable("Backstep");
}

// A shortcut pressed while the pen is still down (Ctrl+Z before the stroke
// was lifted): the stroke ends for the tool at its last sample before the
// command starts, so the command acts on a whole stroke; the moves of that
// press then drag nothing and its late release reaches no one.
TEST_F(RoutingTest, CommandStartedMidStrokeEndsTheStrokeFirst) {
  RecordingCommand back("Backstep", &calls_);
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable("Backstep", &back));
  for (bool revise : {false, true}) {
    SCOPED_TRACE(revise ? "smoothed" : "raw");
    pen_.revise = revise;
    calls_.clear();
    auto d = At(1, 2);
    auto m = At(3, 2);
    c_.OnMouseLButtonDown(1, &d);
    c_.OnMouseMove(1, &m);
    calls_.clear();
    EXPECT_TRUE(c_.OnKeyboardDown('z', CX_KEY_MOD_CTRL));
    c_.OnIdle();
    auto later = At(9, 9);
    c_.OnMouseMove(1, &later);
    c_.OnMouseLButtonUp(0, &later);
    EXPECT_EQ(calls_, (CallLog{"Inkstroke up 3,2", "Backstep init", "Backstep key 122 1", "Backstep run",
                               "Backstep end", "Inkstroke move 9,9"}));
  }
  CXCommandMG::RemoveExtrnCommandToTable("Backstep");
}

TEST_F(RoutingTest, NonLetterKeysDoNotTriggerLetterBindings) {
  c_.GetKeyMap()->AddToolShift('a', "Glidepan");
  EXPECT_EQ(CXKeyFromVirtualKey('A'), unsigned('a'));
  EXPECT_NE(CXKeyFromVirtualKey(VK_NUMPAD0 + 1), unsigned('a'));  // 0x61
  EXPECT_NE(CXKeyFromVirtualKey(VK_F1), unsigned('p'));           // 0x70
  EXPECT_EQ(CXKeyFromVirtualKey(VK_SPACE), unsigned(' '));
  EXPECT_FALSE(c_.OnKeyboardDown(CXKeyFromVirtualKey(VK_NUMPAD0 + 1), 0));
  EXPECT_EQ(c_.GetSelectTool(), &pen_);
  EXPECT_TRUE(c_.OnKeyboardDown(CXKeyFromVirtualKey('A'), 0));
  EXPECT_EQ(c_.GetSelectTool(), &hand_);
}

TEST_F(RoutingTest, ToolShiftHeldLongerOrShorterThanTheShiftTime) {
  ASSERT_EQ(c_.GetCXConfig()->toolshift_time, 1000u);
  struct Case {
    const char* what;
    uint32_t press, release;
    bool back;
  };
  const Case cases[] = {
      {"held long", 5000, 6001, true},
      {"tapped", 5000, 5999, false},
      {"exactly the shift time", 5000, 6000, false},
      {"tapped across the wrap", 0xFFFFFF00u, 0x00000100u, false},
      {"held long across the wrap", 0xFFFFFF00u, 0x00000400u, true},
  };
  for (const auto& c : cases) {
    c_.SetSelectTool(&pen_);
    g_tick = c.press;
    EXPECT_TRUE(c_.OnKeyboardDown(' ', 0)) << c.what;  // the default space binding: "Glidepan"
    EXPECT_EQ(c_.GetSelectTool(), &hand_) << c.what;
    g_tick = c.release;
    c_.OnKeyboardUp(' ', 0);
    EXPECT_EQ(c_.GetSelectTool(), c.back ? &pen_ : &hand_) << c.what;
  }

  // While a shift is active, repeats start no new one; any release ends it.
  c_.SetSelectTool(&pen_);
  g_tick = 0;
  EXPECT_TRUE(c_.OnKeyboardDown(' ', 0));
  g_tick = 100;
  EXPECT_FALSE(c_.OnKeyboardDown(' ', 0));
  g_tick = 5000;
  c_.OnKeyboardUp('x', 0);
  EXPECT_EQ(c_.GetSelectTool(), &pen_);  // measured from the first press
  calls_.clear();
  c_.OnKeyboardUp(' ', 0);  // not a shift any more: nothing changes
  EXPECT_EQ(c_.GetSelectTool(), &pen_);
  EXPECT_EQ(calls_, (CallLog{"Inkstroke key 32 0"}));  // releases arrive as presses
}

// A tool picked while the key is held (a click in the tool palette) is the
// user's choice: the release leaves it selected, also when the pick is the
// shifted tool itself.
TEST_F(RoutingTest, ToolPickedDuringAHeldShiftStaysSelected) {
  for (RecordingTool* picked : {&pen_, &hand_}) {
    SCOPED_TRACE(picked->GetName());
    c_.SetSelectTool(&pen_);
    g_tick = 0;
    ASSERT_TRUE(c_.OnKeyboardDown(' ', 0));
    ASSERT_EQ(c_.GetSelectTool(), &hand_);
    c_.SetSelectTool(picked);
    g_tick = 2000;
    c_.OnKeyboardUp(' ', 0);
    EXPECT_EQ(c_.GetSelectTool(), picked);
  }
}

TEST_F(RoutingTest, ToolShiftToAMissingToolDoesNothing) {
  // The default key map shifts "b" to "Inkstroke" and Alt+Alt to "Tintsip", which is not loaded.
  c_.SetSelectTool(&hand_);
  EXPECT_FALSE(c_.OnKeyboardDown(0x12, CX_KEY_MOD_ALT));
  EXPECT_EQ(c_.GetSelectTool(), &hand_);
  c_.OnKeyboardUp(0x12, CX_KEY_MOD_ALT);
  EXPECT_EQ(c_.GetSelectTool(), &hand_);
}

// Holding the key of the tool already in hand past the shift time brings
// back, at the release, the tool picked before it.
TEST_F(RoutingTest, ToolShiftToTheToolInHandReturnsToTheOneBefore) {
  c_.SetSelectTool(&pen_);
  c_.SetSelectTool(&hand_);
  g_tick = 0;
  EXPECT_TRUE(c_.OnKeyboardDown(' ', 0));
  EXPECT_EQ(c_.GetSelectTool(), &hand_);
  g_tick = 2000;
  c_.OnKeyboardUp(' ', 0);
  EXPECT_EQ(c_.GetSelectTool(), &pen_);
}

TEST_F(RoutingTest, CapturedClickReplaysToTheSameCalls) {
  const std::string path = dir_.File("click.pvec");
  ASSERT_TRUE(c_.StartEventCapture(path.c_str()));
  Click(10, 20);
  auto m = At(1, 1);
  c_.OnMouseMove(0, &m);  // no button: not recorded
  c_.EndEventCapture();
  EXPECT_EQ(ReadAll(path).size(), 6u + 2 * 70);
  const CallLog first = calls_;
  calls_.clear();
  ASSERT_TRUE(c_.PlayEventCapture(path.c_str()));
  EXPECT_EQ(calls_, (CallLog{first[0], first[1]}));
}

TEST_F(RoutingTest, InputReviseNameIsKeptEvenWhenUnknown) {
  c_.SelectInputRevise("平均補正8");
  EXPECT_EQ(c_.GetInputReviseMG()->GetInputReviseName(), "平均補正8");
  c_.SelectInputRevise("平均補正9");
  EXPECT_STREQ(c_.GetCXConfig()->input_revise, "平均補正9");
  EXPECT_EQ(c_.GetInputReviseMG()->GetInputReviseName(), "平均補正8");
  std::vector<std::string> items;
  EXPECT_EQ(c_.SetInputReviseComboBox(items), 2);
  char buf[256];
  c_.GetInputReviseName(buf);
  EXPECT_STREQ(buf, "平均補正8");
}

namespace {

class PluginRoutingTest : public RoutingTest {
 protected:
  void InstallPlugins() override {
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    for (const char* n : {"Clipsheet", "Dpiset"}) {
      fs::copy_file(fs::path(CX_TEST_PLUGIN_DIR) / "command" / (std::string(n) + ".so"),
                    folder / (std::string(n) + ".so"));
    }
  }
};

}  // namespace

TEST_F(PluginRoutingTest, PluginCommandReplacedFromItsOwnRunIsReleasedAfterwards) {
  TestCommandData data;
  data.steps = 3;
  data.on_run = [](Canvex* c, void*) { c->RunCommandAsync("Dpiset", nullptr); };
  ASSERT_TRUE(c_.RunCommandAsync("Clipsheet", &data));
  c_.OnIdle();  // Clipsheet starts Dpiset from its Run and is released after it
  ASSERT_NE(c_.GetRunningCommand(), nullptr);
  EXPECT_STREQ(c_.GetRunningCommand()->GetName(), "Dpiset");
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 1u);
  c_.OnIdle();  // Dpiset has no data: it finishes at once
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);

  TestCommandData loop;
  loop.steps = 4;
  EXPECT_TRUE(c_.RunCommand(c_.GetCommandID("Dpiset"), &loop));
  EXPECT_EQ(loop.runs, 4);
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
}

// A drawing thread draws the running command while the GUI thread starts and
// ends commands: a command must never be released while it draws (ASan
// reports a draw through a released object).
TEST_F(PluginRoutingTest, CommandsAreNeverReleasedWhileTheyDraw) {
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    while (!stop.load()) c_.OnDraw(nullptr);
  });
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(c_.RunCommandAsync(i % 2 ? "Clipsheet" : "Dpiset", nullptr));
    if (i % 3 == 0) c_.OnIdle();
  }
  c_.OnIdle();
  stop = true;
  drawer.join();
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
}
