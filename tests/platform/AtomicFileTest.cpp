// Writing whole or not at all: the target before and after, modes, read-only
// targets, and the temporaries of writers that died.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "TempDir.h"

namespace fs = std::filesystem;
using platform::AtomicFile;

// flock as a filesystem without locks answers it (NFS without a lock
// daemon, some FUSE mounts), switched on by the test that needs it; the
// library's calls come here rather than to the C library.
static std::atomic<int> g_flock_error{0};
extern "C" int flock(int fd, int operation) {
  if (const int e = g_flock_error.load()) {
    errno = e;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.insert(fs::relative(e.path(), dir).string());
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AtomicFile, TheTargetIsTheOldFileUntilCommit) {
  TempDir dir;
  const std::string path = dir.File("t.dat");
  WriteAll(path, "old");
  {
    AtomicFile out(path);
    FILE* fp = out.Open();
    ASSERT_NE(fp, nullptr);
    std::fputs("new", fp);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadAll(path), "new");
  {
    AtomicFile out(path);
    ASSERT_NE(out.Open(), nullptr);
    std::fputs("lost", out.file());
  }  // destroyed without Commit
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_TRUE(AtomicFile::WriteWhole(path, std::string("a\0b", 3)));
  EXPECT_EQ(ReadAll(path), std::string("a\0b", 3));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.dat"});

  AtomicFile nowhere(dir.File("no/such/t.dat"));
  EXPECT_EQ(nowhere.Open(), nullptr);
  EXPECT_EQ(nowhere.error(), ENOENT);
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.dat"});
}

TEST(AtomicFile, ModesOfNewAndReplacedFiles) {
  struct Case {
    const char* name;
    mode_t umask;
    mode_t old_mode;  // 0: no file before
    mode_t expected;
  };
  const Case cases[] = {
      {"new file, umask 022", 022, 0, 0644},
      {"new file, umask 077", 077, 0, 0600},
      {"new file, umask 002", 002, 0, 0664},
      {"replaces a private file", 022, 0600, 0600},
      {"replaces a shared file", 077, 0664, 0664},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".txt");
    if (c.old_mode != 0) {
      WriteAll(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    }
    const mode_t before = ::umask(c.umask);
    EXPECT_TRUE(AtomicFile::WriteWhole(path, "x"));
    const mode_t during = ::umask(before);
    EXPECT_EQ(during, c.umask) << "the writer changed the umask";
    EXPECT_EQ(ModeOf(path), c.expected);
  }
}

TEST(AtomicFile, OtherThreadsFilesKeepTheUmask) {
  // Another thread creating files while saves run must never see a umask
  // of 0 (its files would come out world-writable).
  TempDir dir;
  const mode_t before = ::umask(022);
  std::atomic<bool> done{false};
  std::atomic<int> world_writable{0};
  std::thread other([&] {
    for (int i = 0; !done; ++i) {
      const std::string p = dir.File("other" + std::to_string(i % 16));
      ::unlink(p.c_str());
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd < 0) continue;
      struct stat st;
      if (::fstat(fd, &st) == 0 && (st.st_mode & S_IWOTH)) ++world_writable;
      ::close(fd);
    }
  });
  for (int i = 0; i < 2000; ++i) AtomicFile::WriteWhole(dir.File("saved.txt"), "x");
  done = true;
  other.join();
  ::umask(before);
  EXPECT_EQ(world_writable.load(), 0);
}

TEST(AtomicFile, ReadOnlyTargetIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.File("drawing.pvd");
  WriteAll(path, "painted");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  AtomicFile out(path);
  errno = 0;
  EXPECT_EQ(out.Open(), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(out.error(), EACCES);
  EXPECT_FALSE(AtomicFile::WriteWhole(path, "other"));
  EXPECT_EQ(ReadAll(path), "painted");
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"drawing.pvd"});
}

// A picture opened through a symbolic link (into a synced or shared folder)
// is saved into the file the link leads to; the link stays.
TEST(AtomicFile, ASymbolicLinkIsWrittenThrough) {
  TempDir dir;
  ASSERT_TRUE(fs::create_directory(dir.File("shared")));
  const std::string real = dir.File("shared/drawing.png");
  const std::string link = dir.File("drawing.png");
  WriteAll(real, "old");
  fs::create_symlink(real, link);
  EXPECT_TRUE(AtomicFile::WriteWhole(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "new");
  EXPECT_EQ(Names(dir.File("shared")), std::set<std::string>{"drawing.png"});

  // A link made before its file (relative, through a second link) gets the
  // file created where it leads; a loop is refused and both links stay.
  fs::create_symlink("shared/later.png", dir.File("later-link"));
  fs::create_symlink("later-link", dir.File("later.png"));
  EXPECT_TRUE(AtomicFile::WriteWhole(dir.File("later.png"), "first"));
  EXPECT_TRUE(fs::is_symlink(dir.File("later.png")));
  EXPECT_TRUE(fs::is_symlink(dir.File("later-link")));
  EXPECT_EQ(ReadAll(dir.File("shared/later.png")), "first");
  EXPECT_EQ(Names(dir.File("shared")), (std::set<std::string>{"drawing.png", "later.png"}));
  fs::create_symlink("loop-b", dir.File("loop-a"));
  fs::create_symlink("loop-a", dir.File("loop-b"));
  AtomicFile loop(dir.File("loop-a"));
  EXPECT_EQ(loop.Open(), nullptr);
  EXPECT_EQ(loop.error(), ELOOP);
  EXPECT_TRUE(fs::is_symlink(dir.File("loop-a")));
  EXPECT_EQ(fs::read_symlink(dir.File("loop-b")), "loop-a");
}

TEST(AtomicFile, TemporariesOfDeadWritersAreRemoved) {
  TempDir dir;
  const std::string target = dir.File("t.dat");
  fs::create_directories(dir.path() / "sub");
  // A writer killed in the middle of its save (as by SIGKILL).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile out(target);
    if (FILE* fp = out.Open()) {
      std::fputs("half", fp);
      std::fflush(fp);
    }
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::set<std::string> left = Names(dir.path());
  ASSERT_EQ(left.size(), 2u);  // "sub" and the killed writer's temporary

  // Other files that look alike, and a live writer's temporary (its lock held).
  for (const char* name : {"t.dat.tmpLIVE01", "u.dat.tmpAbC123", "t.dat.tmp", "t.dat.tmpAB", "notes.tmp1234567",
                           "sub/v.dat.tmpZZZZZZ"}) {
    WriteAll(dir.File(name), "x");
  }
  const int live = ::open(dir.File("t.dat.tmpLIVE01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  // A save of the target removes its own dead temporaries only.
  EXPECT_TRUE(AtomicFile::WriteWhole(target, "whole"));
  EXPECT_EQ(ReadAll(target), "whole");
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"sub", "sub/v.dat.tmpZZZZZZ", "t.dat", "t.dat.tmp", "t.dat.tmpAB",
                                   "t.dat.tmpLIVE01", "u.dat.tmpAbC123", "notes.tmp1234567"}));

  // The sweep of a folder takes every dead temporary, in subfolders too.
  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.path().string()), 2);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"sub", "t.dat", "t.dat.tmp", "t.dat.tmpAB",
                                                      "t.dat.tmpLIVE01", "notes.tmp1234567"}));
  ::close(live);
  EXPECT_EQ(AtomicFile::RemoveStaleTemporariesOf(target), 1);
}

TEST(AtomicFile, WritesWhereTheFilesystemHasNoLocks) {
  for (const int error : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    TempDir dir;
    const std::string target = dir.File("t.dat");
    WriteAll(target, "old");
    WriteAll(dir.File("t.dat.tmpQwErT1"), "x");  // maybe a live writer's: without locks no one can tell
    g_flock_error = error;
    EXPECT_TRUE(AtomicFile::WriteWhole(target, "new"));
    EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.path().string()), 0);
    g_flock_error = 0;
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"t.dat", "t.dat.tmpQwErT1"}));
  }
}

}  // namespace

// A name the folder allows but with no room left for the temporary's mark
// (255 bytes on most filesystems): written as any other, and a dead
// writer's temporary of it is found again by the next save.
TEST(AtomicFile, NamesAsLongAsTheFolderAllows) {
  TempDir dir;
  const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  std::string japanese;  // three bytes a character, the last one cut at the limit
  while (japanese.size() + 3 <= static_cast<std::size_t>(limit) - 4) japanese += "\xE3\x81\x82";  // あ
  for (const std::string& name :
       {std::string(static_cast<std::size_t>(limit), 'a'), std::string(static_cast<std::size_t>(limit) - 4, 'b') + ".pvd",
        japanese + ".pvd"}) {
    SCOPED_TRACE(name.size());
    const std::string target = dir.File(name);
    ASSERT_TRUE(AtomicFile::WriteWhole(target, "first")) << std::strerror(errno);
    EXPECT_TRUE(AtomicFile::WriteWhole(target, "second")) << std::strerror(errno);
    EXPECT_EQ(ReadAll(target), "second");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});

    // A writer killed during its save leaves its temporary behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AtomicFile out(target);
      if (out.Open() != nullptr) ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::set<std::string> left = Names(dir.path());
    left.erase(name);
    ASSERT_EQ(left.size(), 1u);
    // The name cut before a whole character, so the file shows as a name.
    const std::string temporary = *left.begin();
    ASSERT_LE(temporary.size(), static_cast<std::size_t>(limit));
    const std::string kept = temporary.substr(0, temporary.size() - 10);
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << temporary;
    EXPECT_EQ(temporary.compare(kept.size(), 4, ".tmp"), 0) << temporary;
    EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << temporary;
    EXPECT_TRUE(AtomicFile::WriteWhole(target, "third"));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
    fs::remove(target);
  }
}
