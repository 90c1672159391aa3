#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "platform/FileSystem.h"

namespace platform {
namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr std::size_t kSuffixLength = 6;
constexpr const char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixChars - 2);
  std::string s(kSuffixLength, 'x');
  for (char& c : s) c = kSuffixChars[pick(rng)];
  return s;
}

bool IsSuffixChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True when `name` is `stem` followed by ".tmp" and six letters or digits;
// with an empty stem any name of that shape (but not the bare mark) counts.
bool IsTemporaryName(std::string_view name, std::string_view stem) {
  const std::size_t tail = kTempMark.size() + kSuffixLength;
  if (name.size() < tail + (stem.empty() ? 1 : stem.size())) return false;
  if (!stem.empty() && (name.size() != stem.size() + tail || name.substr(0, stem.size()) != stem)) return false;
  const std::string_view end = name.substr(name.size() - tail);
  if (end.substr(0, kTempMark.size()) != kTempMark) return false;
  for (char c : end.substr(kTempMark.size())) {
    if (!IsSuffixChar(c)) return false;
  }
  return true;
}

// Where the temporaries of the file at `path` start: the path itself, or,
// where the file name and the temporary's ".tmpXXXXXX" would pass the
// folder's limit on a name's length, the path with the file name cut short
// (before a whole UTF-8 character), so that a file of any name the folder
// allows can be written.
std::string TemporaryStem(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = name_start == 0 ? "." : path.substr(0, name_start);
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t max_name = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  const std::size_t tail = kTempMark.size() + kSuffixLength;
  const std::size_t name_length = path.size() - name_start;
  if (name_length + tail <= max_name) return path;
  std::size_t keep = max_name > tail ? max_name - tail : 1;
  while (keep > 1 && (static_cast<unsigned char>(path[name_start + keep]) & 0xC0) == 0x80) --keep;
  return path.substr(0, name_start + keep);
}

// Removes the temporary at `path` when no writer holds its lock.
bool RemoveIfStale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held, now;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);  // also releases the lock
  return removed;
}

// Replaces `path` by the file its chain of symbolic links leads to, which
// need not exist; 0, or the errno when the chain cannot be followed (ELOOP
// for a loop), so that the link is never written over.
int FollowLinks(std::string& path) {
  namespace fs = std::filesystem;
  fs::path at(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(at, ec)) {
      path = at.string();
      return 0;
    }
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) return ec.value();
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return ELOOP;
}

void SyncFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename itself reaches the disk
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(std::move(target_path)) {}

AtomicFile::~AtomicFile() { Abort(); }

FILE* AtomicFile::Open() {
  Abort();
  error_ = 0;
  if (target_.empty()) {
    error_ = errno = ENOENT;
    return nullptr;
  }
  // A target that is a symbolic link is written where the link leads: the
  // link stays a link, and the file it names gets the new content (renaming
  // over the link would replace it and leave that file as it was).
  // A link whose file is not there yet (saved as a new file through a link
  // made beforehand) is followed too: the file is created where it leads.
  write_path_ = target_;
  if (const int err = FollowLinks(write_path_)) {
    error_ = errno = err;
    return nullptr;
  }
  if (IsReadOnlyFile(write_path_)) {
    error_ = errno = EACCES;
    return nullptr;
  }
  RemoveStaleTemporariesOf(write_path_);

  struct stat old;
  const bool replaces = ::stat(write_path_.c_str(), &old) == 0;
  const std::string stem = TemporaryStem(write_path_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = stem;
    temp += kTempMark;
    temp += RandomSuffix();
    // A new target gets 0666 less the umask from the kernel itself; a
    // replacement starts private and takes the old file's mode below.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error_ = errno;
      return nullptr;
    }
    // The lock marks the temporary as alive. A sweep may have caught the file
    // between its creation and the lock: then the sweep holds the lock and
    // removes the file, and we start over. On a filesystem without locks
    // (ENOLCK, EOPNOTSUPP) no sweep can take the file either, so it goes
    // on unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      error_ = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = error_;
      return nullptr;
    }
    if (st.st_nlink == 0) {  // a sweep took it before the lock
      ::close(fd);
      continue;
    }
    if (replaces && ::fchmod(fd, old.st_mode & 07777) != 0) {
      error_ = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = error_;
      return nullptr;
    }
    fp_ = ::fdopen(fd, "wb");
    if (fp_ == nullptr) {
      error_ = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = error_;
      return nullptr;
    }
    temp_ = std::move(temp);
    return fp_;
  }
  error_ = errno = EEXIST;
  return nullptr;
}

bool AtomicFile::Commit() {
  if (fp_ == nullptr) {
    if (error_ == 0) error_ = EBADF;
    errno = error_;
    return false;
  }
  int err = 0;
  if (std::fflush(fp_) != 0 || std::ferror(fp_) != 0) err = errno ? errno : EIO;
  if (err == 0 && ::fsync(fileno(fp_)) != 0) err = errno;
  // Renamed while still locked, so no sweep takes it for a dead writer's.
  if (err == 0 && std::rename(temp_.c_str(), write_path_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp_.c_str());
  if (std::fclose(fp_) != 0 && err == 0) err = errno;
  fp_ = nullptr;
  temp_.clear();
  if (err == 0) SyncFolderOf(write_path_);
  error_ = err;
  errno = err;
  return err == 0;
}

void AtomicFile::Abort() {
  if (fp_ != nullptr) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    std::fclose(fp_);
    fp_ = nullptr;
  }
  temp_.clear();
}

bool AtomicFile::WriteWhole(const std::string& path, std::string_view data) {
  AtomicFile file(path);
  FILE* fp = file.Open();
  if (fp == nullptr) return false;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), fp) != data.size()) {
    const int err = errno;
    file.Abort();
    errno = err;
    return false;
  }
  return file.Commit();
}

int AtomicFile::RemoveStaleTemporariesOf(const std::string& target_path) {
  namespace fs = std::filesystem;
  const fs::path target(target_path);
  const std::string stem = fs::path(TemporaryStem(target_path)).filename().string();
  if (stem.empty()) return 0;
  std::error_code ec;
  fs::directory_iterator it(target.has_parent_path() ? target.parent_path() : fs::path("."), ec);
  int removed = 0;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name, stem) && RemoveIfStale(it->path().string())) ++removed;
  }
  return removed;
}

int AtomicFile::RemoveStaleTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  int removed = 0;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name, {}) && RemoveIfStale(it->path().string())) ++removed;
  }
  return removed;
}

}  // namespace platform
