/*
 * Exercises the static OutputError logger through its whole life: calls before Init, records at
 * several levels, a repeated Init, a restart after End, the clearing of old log files, and alerts.
 * Each test points the log at a directory below its own TempDir and reads the results back through
 * a LogCapture, captured stderr or the files on disk. The logger and the alert hook are shared by
 * the whole process, so the fixture resets both after every test; otherwise one test's level,
 * directory or hook would reach the next.
 */
#include "canvex/OutputError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/LogCapture.h"
#include "platform/Alert.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// A fresh log directory per test (not yet made), removed afterwards; the log is stopped
// whatever the test left running.
class OutputErrorTest : public testing::Test {
 protected:
  // Runs after the test body's locals are gone, so a hook that captured one of them by reference
  // must be dropped here. End also runs when the test has already ended the log or never started
  // it.
  void TearDown() override {
    OutputError::End();
    platform::SetAlertHook({});
  }
  std::string Dir(const char* sub = "") const { return (dir_ / sub).string(); }
  // Counts regular files directly in p, without descending. A missing directory makes
  // directory_iterator throw, which fails the test.
  static size_t FilesIn(const fs::path& p) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(p)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  // Must stay declared before dir_, whose initialiser calls tmp_.path(); members are initialised
  // in declaration order.
  TempDir tmp_;
  const fs::path dir_ = tmp_.path() / "log";  // made by the log itself
};

TEST_F(OutputErrorTest, SilentBeforeInitAndAfterEnd) {
  LogCapture cap;
  testing::internal::CaptureStderr();
  // One call for each form used here: a single text, two texts, and a text with a number. None may
  // record or print.
  OutputError::PushLog(LOG_LEVEL_2, "not yet");
  OutputError::PushLog(LOG_LEVEL_2, "not", "yet");
  OutputError::PushLog(LOG_LEVEL_2, "not yet ", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(OutputError::m_IsInited);

  // The capture has been open since the start of the test, so the empty record list below covers
  // both the calls before Init and the one after End.
  OutputError::Init("prog", Dir().c_str(), LOG_LEVEL_0);
  OutputError::End();
  OutputError::PushLog(LOG_LEVEL_1, "after end");
  EXPECT_TRUE(cap.Records().empty());
}

TEST_F(OutputErrorTest, LevelsLinesAndVariants) {
  LogCapture cap;
  OutputError::Init("prog", Dir().c_str(), LOG_LEVEL_0);
  ASSERT_TRUE(OutputError::m_IsInited);
  OutputError::PushLog(LOG_LEVEL_0, "info");
  OutputError::PushLog(LOG_LEVEL_1, "warn ", "second");
  OutputError::PushLog(LOG_LEVEL_2, "value=", -12);
  // Values outside the accepted levels are dropped, not clamped to the nearest one: five calls
  // leave three records.
  OutputError::PushLog(static_cast<LOG_LEVEL>(4), "bad level");
  OutputError::PushLog(static_cast<LOG_LEVEL>(-1), "bad level");
  std::vector<LogRecord> r = cap.Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].level, LOG_LEVEL_0);
  EXPECT_EQ(r[0].line, 45);
  EXPECT_EQ(r[0].text, "info");
  EXPECT_EQ(r[1].level, LOG_LEVEL_1);
  EXPECT_EQ(r[1].line, 48);
  EXPECT_EQ(r[1].text, "warn second");
  EXPECT_EQ(r[2].level, LOG_LEVEL_2);
  EXPECT_EQ(r[2].line, 51);
  EXPECT_EQ(r[2].text, "value=-12");
}

TEST_F(OutputErrorTest, MinimumLevelDropsLowerRecords) {
  LogCapture cap;
  // The minimum is inclusive: with LOG_LEVEL_2 the first two records are dropped and the one at
  // exactly that level is kept.
  OutputError::Init("prog", Dir().c_str(), LOG_LEVEL_2);
  OutputError::PushLog(LOG_LEVEL_0, "i");
  OutputError::PushLog(LOG_LEVEL_1, "w");
  OutputError::PushLog(LOG_LEVEL_2, "e");
  ASSERT_EQ(cap.Records().size(), 1u);
  EXPECT_EQ(cap.Records()[0].text, "e");
}

TEST_F(OutputErrorTest, SecondInitChangesNothing) {
  LogCapture cap;
  OutputError::Init("prog", Dir("a").c_str(), LOG_LEVEL_0);
  // Differs from the first call in both directory and level, so taking over either one would show.
  // Directory "b" must not even be created.
  OutputError::Init("prog", Dir("b").c_str(), LOG_LEVEL_2);
  EXPECT_EQ(OutputError::m_LogDirPath, Dir("a"));
  EXPECT_EQ(OutputError::m_LogLevel, LOG_LEVEL_0);
  OutputError::PushLog(LOG_LEVEL_0, "still info");
  EXPECT_EQ(cap.Count(LOG_LEVEL_0, "still info"), 1u);
  EXPECT_FALSE(fs::exists(Dir("b")));
}

TEST_F(OutputErrorTest, InitEndInitWritesFilesInEachMissingDirectory) {
  LogCapture cap;
  // Neither "log" nor "nested" nor "log1" exists yet, so Init has to create the whole chain.
  std::string first = Dir("nested/log1");
  OutputError::Init("prog", first.c_str(), LOG_LEVEL_0);
  OutputError::PushLog(LOG_LEVEL_0, "first run");
  OutputError::End();
  ASSERT_TRUE(fs::is_directory(first));
  EXPECT_GT(FilesIn(first), 0u);

  std::string second = Dir("log2");
  // The first run logged from LOG_LEVEL_0. That "dropped" is missing below shows that the level of
  // this Init applies after a restart.
  OutputError::Init("prog", second.c_str(), LOG_LEVEL_1);
  EXPECT_TRUE(OutputError::m_IsInited);
  OutputError::PushLog(LOG_LEVEL_0, "dropped");
  OutputError::PushLog(LOG_LEVEL_1, "second run");
  OutputError::End();
  EXPECT_GT(FilesIn(second), 0u);
  // The capture spans both runs, so a count of one also shows that the restart repeats no record.
  EXPECT_EQ(cap.Count(LOG_LEVEL_0, "first run"), 1u);
  EXPECT_EQ(cap.Count(LOG_LEVEL_1, "second run"), 1u);
  EXPECT_EQ(cap.Count(LOG_LEVEL_0, "dropped"), 0u);
}

// Every start of the program begins new log files; over months of daily
// starts they must not pile up. Files of earlier runs beyond the newest nine
// of each level go; other programs' files and other files stay.
TEST_F(OutputErrorTest, EachStartKeepsOnlyTheNewestEarlierLogFiles) {
  // The old files must be there before Init, so here the test makes the directory itself.
  fs::create_directories(dir_);
  auto touch = [&](const std::string& name) { std::ofstream(dir_ / name) << "old record\n"; };
  // The names differ only in the year. Of fifteen INFO files the newest nine stay, 2007 to 2015,
  // and 2001 to 2006 go.
  for (int year = 2001; year <= 2015; ++year) touch("prog.host.user.log.INFO." + std::to_string(year) + "0101-000000.42");
  for (int year = 2001; year <= 2003; ++year) touch("prog.host.user.log.ERROR." + std::to_string(year) + "0101-000000.42");
  for (const char* other : {"other.host.user.log.INFO.20010101-000000.7", "notes.txt"}) touch(other);

  // Given as a full path, yet the files are matched below as "prog.*": only the last path
  // component goes into the file name.
  OutputError::Init("/opt/bin/prog", Dir().c_str(), LOG_LEVEL_0);
  OutputError::PushLog(LOG_LEVEL_0, "this run");
  OutputError::End();

  auto names = [&](const std::string& pattern) { return platform::ListDirectory(Dir(), pattern); };
  const std::vector<std::string> info = names("prog.*.log.INFO.*");
  ASSERT_EQ(info.size(), 10u);  // nine earlier ones and this run's
  for (int year = 2007; year <= 2015; ++year) {
    EXPECT_TRUE(fs::exists(dir_ / ("prog.host.user.log.INFO." + std::to_string(year) + "0101-000000.42"))) << year;
  }
  // The limit applies per level: three ERROR files are below nine, so all stay, and an INFO record
  // adds no ERROR file.
  EXPECT_EQ(names("prog.*.log.ERROR.*").size(), 3u);
  EXPECT_TRUE(fs::exists(dir_ / "other.host.user.log.INFO.20010101-000000.7"));
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
}

TEST_F(OutputErrorTest, AlertLogsAndReachesTheHook) {
  std::vector<std::string> shown;
  platform::SetAlertHook([&](const std::string& t) { shown.push_back(t); });
  LogCapture cap;
  // Reaches the hook although no log is running, which is why two texts are shown but only one is
  // recorded.
  OutputError::Alert("before init");  // box only
  OutputError::Init("prog", Dir().c_str(), LOG_LEVEL_0);
  OutputError::Alert("error: ", "レイヤー1");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "before init");
  EXPECT_EQ(shown[1], "error: レイヤー1");
  std::vector<LogRecord> r = cap.Records();
  ASSERT_EQ(r.size(), 1u);
  // Alert has no level argument; its text is recorded at LOG_LEVEL_2.
  EXPECT_EQ(r[0].level, LOG_LEVEL_2);
  EXPECT_EQ(r[0].line, 51);
  EXPECT_EQ(r[0].text, "error: レイヤー1");
}

TEST_F(OutputErrorTest, AlertWithoutHookGoesToStderr) {
  testing::internal::CaptureStderr();
  OutputError::Alert("headless");
  // Looks for the text anywhere in the output, so anything printed around it does not matter.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("headless"), std::string::npos);
}

}  // namespace
