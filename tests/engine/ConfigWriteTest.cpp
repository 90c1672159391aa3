// The engine writes config.ini once when it ends, with every value it holds.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/LogCapture.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace {

// Counts the files moved into place under the name in the folder (what each
// atomic write of the file ends with) from construction to Count.
class ReplaceCounter {
 public:
  ReplaceCounter(const std::string& folder, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK);
    // The temporaries moved away are watched too: inotify folds an event
    // into the one before it when they are the same and not yet read.
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~ReplaceCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  int Count() {
    alignas(inotify_event) char buf[16384];
    int n = 0;
    for (;;) {
      const ssize_t got = read(fd_, buf, sizeof buf);
      if (got <= 0) return n;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if ((e->mask & IN_MOVED_TO) && e->len > 0 && name_ == e->name) ++n;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  std::string name_;
  int fd_ = -1;
};

TEST(ConfigWriteTest, EndingTheEngineWritesTheSettingsFileOnce) {
  TempDir dir;
  LogCapture log;
  const std::string ini = dir.File("config.ini");
  Canvex c;
  c.SetStartDirectory(dir.path().c_str());
  ASSERT_TRUE(c.Init(".\\config.ini", "test_engine", ".\\log"));
  c.SetNumOfHistory(42);
  ReplaceCounter replaced(dir.path().string(), "config.ini");
  ASSERT_TRUE(replaced.Watching());
  c.End();
  EXPECT_EQ(replaced.Count(), 1);
  // Every value is in it, the last as well as the first.
  EXPECT_EQ(platform::GetIniInt(ini, "Canvexus", "num_of_history", 0), 42);
  EXPECT_NE(platform::GetIniString(ini, "Canvexus", "effect_xml", ""), "");
  EXPECT_NE(platform::GetIniString(ini, "Canvexus", "bg_color", ""), "");
}

}  // namespace
