// What the engine takes from a hand-edited config.ini: values the settings
// dialog would not take fall back to their defaults, and a file that is no
// ini file at all is kept as a backup rather than written over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "NoiseBytes.h"
#include "TempDir.h"
#include "canvex/CXKeyMap.h"
#include "canvex/Canvex.h"
#include "canvex/LogCapture.h"
#include "platform/Alert.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

namespace {

class ConfigValuesTest : public ::testing::Test {
 protected:
  std::string Ini() const { return dir_.File("config.ini"); }
  // Starts an engine on the folder, lets `check` look at it, ends it; the
  // alerts raised meanwhile come back.
  std::vector<std::string> Run(const std::function<void(Canvex&)>& check) {
    return platform::GatherAlerts([&] {
      Canvex c;
      c.SetStartDirectory(dir_.path().c_str());
      ASSERT_TRUE(c.Init(".\\config.ini", "test_engine", ".\\log"));
      check(c);
      c.End();
    });
  }
  static size_t CountNaming(const std::vector<std::string>& alerts, const std::string& part) {
    size_t n = 0;
    for (const std::string& a : alerts) n += a.find(part) != std::string::npos;
    return n;
  }

  TempDir dir_;
  LogCapture log_;
};

TEST_F(ConfigValuesTest, ValuesTheDialogWouldRefuseFallBackToTheirDefaults) {
  const std::string none_cp932 = platform::Utf8ToCp932("補正無し");
  const struct {
    const char* key;
    std::string value;
    unsigned want;  // numbers; for input_revise 1 = kept, 0 = default
    bool refused;
  } cases[] = {
      {"num_of_history", "-1", 100, true},  // read as 4294967295 before
      {"num_of_history", "-5", 100, true},
      {"num_of_history", "4294967295", 100, true},
      {"num_of_history", "3000000000", 100, true},
      {"num_of_history", "0", 0, false},
      {"num_of_history", "7", 7, false},
      {"num_of_history", "2147483647", 2147483647u, false},
      {"num_of_history", "1OO", 1, false},  // leading digits, as Windows reads them
      {"toolshift_time", "-1", 1000, true},
      {"toolshift_time", "-200", 1000, true},
      {"toolshift_time", "0", 0, false},
      {"toolshift_time", "250", 250, false},
      // No number at all (a file cut short after "=", a word): the default,
      // not a limit of 0, an instant tool shift or a black window.
      {"num_of_history", "", 100, true},
      {"num_of_history", "many", 100, true},
      {"num_of_history", "-", 100, true},
      {"toolshift_time", "", 1000, true},
      {"toolshift_time", "fast", 1000, true},
      {"bg_color", "", 8355712u, true},
      {"bg_color", "grey", 8355712u, true},
      {"bg_color", "-1", 0xFFFFFFFFu, false},  // every number is a colour
      {"bg_color", "1OO", 1, false},
      {"bg_color", "0", 0, false},
      {"input_revise", platform::Utf8ToCp932("なし"), 0, true},
      {"input_revise", "", 0, true},
      {"input_revise", none_cp932, 1, false},
      {"input_revise", "平均補正4", 1, false},  // typed as UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    WriteAll(Ini(), "[canvexus]\r\n" + std::string(c.key) + "=" + c.value + "\r\n");
    // The value in UTF-8, as the engine and its log hold texts.
    const std::string shown = platform::IsValidUtf8(c.value) ? c.value : platform::Cp932ToUtf8(c.value);
    log_.Clear();
    Run([&](Canvex& engine) {
      const CanvexConfig* cfg = engine.GetCXConfig();
      const std::string key = c.key;
      if (key == "num_of_history") {
        EXPECT_EQ(engine.GetNumOfHistory(), c.want);
      } else if (key == "toolshift_time") {
        EXPECT_EQ(cfg->toolshift_time, c.want);
      } else if (key == "bg_color") {
        EXPECT_EQ(cfg->bg_color.value, c.want);
      } else {
        const std::string want = c.want ? shown : "G補正8";
        EXPECT_EQ(std::string(cfg->input_revise), want);
        char selected[CX_CONFIG_TEXT_SIZE];
        engine.GetInputReviseName(selected);
        EXPECT_EQ(std::string(selected), want);
      }
    });
    // The log names the key and the value the file held.
    EXPECT_EQ(log_.Contains(LOG_LEVEL_1, "refused " + std::string(c.key) + "=" + shown), c.refused);
    EXPECT_EQ(log_.Contains(LOG_LEVEL_1, "refused "), c.refused);
  }
  // The default, not the refused value, goes back into the file.
  EXPECT_EQ(platform::GetIniString(Ini(), "canvexus", "num_of_history", ""), "100");
}

TEST_F(ConfigValuesTest, AFileOfOtherBytesIsKeptAsABackup) {
  const std::string noise = NoiseBytes(300, 99);
  WriteAll(Ini(), noise);
  const std::vector<std::string> alerts = Run([&](Canvex& engine) {
    EXPECT_EQ(engine.GetNumOfHistory(), 100u);
    EXPECT_EQ(engine.GetCXConfig()->toolshift_time, 1000u);
  });
  EXPECT_EQ(CountNaming(alerts, Ini()), 1u);
  EXPECT_EQ(CountNaming(alerts, Ini() + ".bak"), 1u);
  EXPECT_EQ(ReadAll(Ini() + ".bak"), noise);
  // Written afresh at shut-down, not into the bytes.
  const std::string written = ReadAll(Ini());
  EXPECT_TRUE(platform::IsIniText(written));
  EXPECT_EQ(written.rfind("[canvexus]", 0), 0u) << written;
  EXPECT_EQ(platform::GetIniString(Ini(), "canvexus", "num_of_history", ""), "100");
}

TEST_F(ConfigValuesTest, AFileThatCannotBeBackedUpIsNotWrittenOver) {
  const std::string noise("\x01\x02\x00\xFF binary", 12);
  WriteAll(Ini(), noise);
  std::filesystem::create_directory(Ini() + ".bak");  // no backup can go there
  const std::vector<std::string> alerts = Run([](Canvex& engine) { engine.SetNumOfHistory(5); });
  EXPECT_EQ(CountNaming(alerts, Ini()), 1u);
  EXPECT_EQ(ReadAll(Ini()), noise);
}

// Settings files that are named pipes (a leftover of a script, a mistaken
// link) do not hold up the start: each is read as missing, and the settings
// are written as files at the end.
TEST_F(ConfigValuesTest, PipesInPlaceOfTheFilesDoNotHoldUpTheStart) {
  const std::string pipes[] = {Ini(), dir_.File("config/keymap.dat"), dir_.File("config/prm_reg.dat")};
  std::filesystem::create_directories(dir_.File("config"));
  for (const std::string& p : pipes) ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
  auto started = std::async(std::launch::async, [&] {
    Run([](Canvex& engine) {
      EXPECT_EQ(engine.GetNumOfHistory(), 100u);
      EXPECT_EQ(engine.GetKeyMap()->GetShortCutKey("Backstep"), 0x807Au);  // the default key map
      engine.SetNumOfHistory(7);
    });
  });
  if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the start waits for a writer";
    // Writers that come and go let each waiting open return.
    while (started.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      for (const std::string& p : pipes) {
        const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
  }
  started.get();
  EXPECT_EQ(platform::GetIniString(Ini(), "canvexus", "num_of_history", ""), "7");
}

TEST_F(ConfigValuesTest, AnEditedFileIsReadAsItIs) {
  // What an editor on Windows leaves: byte-order mark, CRLF, comments, blank
  // lines and the smoothing name in cp932.
  const std::string text = "\xEF\xBB\xBF; my settings\r\n\r\n[canvexus]\r\n# fewer steps\r\nnum_of_history=30\r\n"
                           "input_revise=" + platform::Utf8ToCp932("補正無し") + "\r\n";
  WriteAll(Ini(), text);
  const std::vector<std::string> alerts = Run([](Canvex& engine) {
    EXPECT_EQ(engine.GetNumOfHistory(), 30u);
    EXPECT_STREQ(engine.GetCXConfig()->input_revise, "補正無し");
  });
  EXPECT_EQ(CountNaming(alerts, Ini()), 0u);
  EXPECT_FALSE(std::filesystem::exists(Ini() + ".bak"));
  EXPECT_EQ(ReadAll(Ini()).rfind(text.substr(0, 40), 0), 0u);  // comments kept
}

}  // namespace
