/*
 * Runs the file and path helpers against real files in a temporary folder, and the helpers that
 * only rework path strings against fixed expectations. The fixture is built anew for each test and
 * P turns a bare name into a path inside its folder, so tests share no files. The read that could
 * block on a pipe runs on a second thread with a time limit. The working directory belongs to the
 * whole process, so the test that changes it has to put it back.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

class FileSystemTest : public testing::Test {
 protected:
  std::string P(const char* name) const { return (dir_ / name).string(); }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
  // the text is in the file when Touch returns.
  void Touch(const char* name, const char* text = "x") { std::ofstream(P(name)) << text; }
  TempDir tmp_;
  // Must stay below tmp_: members are initialised in the order they are declared, and this one
  // reads tmp_.
  const fs::path dir_ = tmp_.path();
};

TEST_F(FileSystemTest, ExistenceAndDirectories) {
  Touch("f.txt");
  EXPECT_TRUE(platform::FileExists(P("f.txt")));
  EXPECT_FALSE(platform::DirectoryExists(P("f.txt")));
  EXPECT_TRUE(platform::DirectoryExists(dir_.string()));
  EXPECT_FALSE(platform::PathExists(P("missing")));
  EXPECT_FALSE(platform::FileExists(""));

  EXPECT_TRUE(platform::CreateDirectories(P("a/b/c")));
  EXPECT_TRUE(platform::DirectoryExists(P("a/b/c")));
  EXPECT_TRUE(platform::CreateDirectories(P("a/b/c")));  // already there
  // f.txt is a regular file, so no folder can be made beneath it.
  EXPECT_FALSE(platform::CreateDirectories(P("f.txt/sub")));
}

TEST_F(FileSystemTest, ListDirectoryMatchesAndSorts) {
  // Files are made out of order to show the sorting. A.SO must not match because case counts,
  // .hidden.so because of its leading dot; the folder d.so does match, as folders are listed too.
  for (const char* n : {"b.so", "a.so", "c.dll", "A.SO", ".hidden.so"}) Touch(n);
  fs::create_directories(P("d.so"));
  std::vector<std::string> names = platform::ListDirectory(dir_.string(), "*.so");
  EXPECT_EQ(names, (std::vector<std::string>{"a.so", "b.so", "d.so"}));
  EXPECT_TRUE(platform::ListDirectory(P("missing"), "*").empty());
}

// A large file comes back whole, read into room made once for it (a picture
// of many megabytes is not copied again and again while the string grows).
TEST_F(FileSystemTest, AWholeFileIsReadIntoRoomOfItsSize) {
  // 196615 bytes: three blocks of 64 KiB and 7 bytes more, so the size is no round multiple.
  std::string bytes(3 * 65536 + 7, '\0');
  // i * 31 alone repeats every 256 bytes; adding i / 977 shifts the pattern along the file, so a
  // block read twice or in the wrong place shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
  std::ofstream(P("big.bin"), std::ios::binary) << bytes;
  // Old content must be replaced, not added to.
  std::string got = "old";
  ASSERT_TRUE(platform::ReadWholeFile(P("big.bin"), got));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(got.capacity(), bytes.size());
  EXPECT_FALSE(platform::ReadWholeFile(P("missing.bin"), got));
}

// A named pipe or a folder where a file is expected is refused at once: the
// open of a pipe waited for a writer that never came.
TEST_F(FileSystemTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  fs::create_directories(P("folder"));
  Touch("file", "text");
  for (const std::string& path : {P("pipe"), P("folder"), P("missing")}) {
    SCOPED_TRACE(path);
    // Runs on its own thread so that a blocked open can be noticed; path is copied into the
    // lambda.
    auto read = std::async(std::launch::async, [path] {
      std::string data = "old";
      const bool ok = platform::ReadWholeFile(path, data);
      std::FILE* f = platform::OpenFileForReading(path);
      if (f != nullptr) std::fclose(f);
      // A failed read must also clear the old text from data.
      return !ok && data.empty() && f == nullptr;
    });
    // Both get() and the destructor of a future from std::async wait for the thread, so a stuck
    // open has to be released or the whole test program would hang.
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the read waits";
      // A writer that comes and goes lets the waiting open return.
      const int fd = ::open(P("pipe").c_str(), O_WRONLY | O_NONBLOCK);
      // With O_NONBLOCK the open fails at once if nobody has the pipe open for reading, hence the
      // check.
      if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(read.get());
  }
  std::string data;
  EXPECT_TRUE(platform::ReadWholeFile(P("file"), data));
  EXPECT_EQ(data, "text");
  std::FILE* f = platform::OpenFileForReading(P("file"));
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);  // blocking reads, to the end
  std::fclose(f);
}

TEST(Paths, SplitJoinAndSeparators) {
  struct Split {
    const char* in;
    const char* dir;
    const char* stem;
    const char* ext;
  };
  // The extension starts at the last dot after the last separator, unless that dot begins the
  // name. dir keeps its separator, so dir, stem and ext put together give the input again.
  const Split cases[] = {
      {"/a/b.tar.gz", "/a/", "b.tar", ".gz"},
      {"data\\tool_dll\\Nudgeplane.dll", "data\\tool_dll\\", "Nudgeplane", ".dll"},
      {"name", "", "name", ""},
      {"dir/.hidden", "dir/", ".hidden", ""},
      {"dir.d/file", "dir.d/", "file", ""},
      {"", "", "", ""},
  };
  for (const Split& c : cases) {
    platform::PathParts p = platform::SplitPath(c.in);
    EXPECT_EQ(p.dir, c.dir) << c.in;
    EXPECT_EQ(p.stem, c.stem) << c.in;
    EXPECT_EQ(p.ext, c.ext) << c.in;
  }
  EXPECT_EQ(platform::JoinPath("/start", "data/x"), "/start/data/x");
  EXPECT_EQ(platform::JoinPath("/start/", "./config.ini"), "/start/config.ini");
  EXPECT_EQ(platform::JoinPath("/start", ".\\config.ini"), "/start/config.ini");
  EXPECT_EQ(platform::JoinPath("", "x"), "x");
  EXPECT_EQ(platform::JoinPath("/start", "/abs"), "/abs");
  EXPECT_EQ(platform::ToSlashes(".\\data\\a.dll"), "./data/a.dll");
}

// Swapping first would turn the bytes 95 5C into 95 2F, and the character would be lost.
TEST(Paths, ConfigPathConvertsCp932BeforeSwappingSeparators) {
  // ".\\表\\a.xml" in cp932: the trail byte of "表" is 0x5C and must survive.
  EXPECT_EQ(platform::ConfigPathToUtf8(".\\\x95\x5C\\a.xml"), "./表/a.xml");
  EXPECT_EQ(platform::ConfigPathToUtf8(".\\表\\a.xml"), "./表/a.xml");  // already UTF-8
}

TEST_F(FileSystemTest, CurrentDirectoryAndProgram) {
  std::string before = platform::GetCurrentDir();
  ASSERT_TRUE(platform::SetCurrentDir(dir_.string()));
  // The system reports the path with symbolic links resolved, so the expected one is made
  // canonical too.
  EXPECT_EQ(fs::path(platform::GetCurrentDir()), fs::canonical(dir_));
  EXPECT_FALSE(platform::SetCurrentDir(P("missing")));
  ASSERT_TRUE(platform::SetCurrentDir(before));
  EXPECT_EQ(fs::path(platform::GetProgramPath()).filename(), "test_platform");
}

}  // namespace
