/*
 * File queries, path text helpers and whole-file reading over POSIX calls and std::filesystem. The
 * queries use stat and so judge the file a symbolic link leads to, while the split, join and slash
 * helpers work on the text alone. ReadWholeFile opens through OpenFileForReading, which accepts
 * regular files only.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/TextEncoding.h"

namespace fs = std::filesystem;

namespace platform {

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Root passes access() even on a file without write bits, so the bits are tested first; access()
  // then catches files of other owners and read-only mounts.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories returns false for a folder that was already there, so success is judged by
  // what exists afterwards.
  return DirectoryExists(path);
}

std::vector<std::string> ListDirectory(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? std::string(".") : dir, ec);
  if (ec) return names;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    if (name == "." || name == "..") continue;
    // With FNM_PERIOD a leading dot must be matched by a dot in the pattern: "*" passes over
    // ".hidden", ".*" finds it.
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t slash = path.find_last_of("/\\");
  std::string_view name = path;
  if (slash != std::string_view::npos) {
    parts.dir.assign(path.substr(0, slash + 1));
    name = path.substr(slash + 1);
  }
  size_t dot = name.find_last_of('.');
  // A leading dot starts no extension: ".profile" is all stem, while "a.tar.gz" splits into
  // "a.tar" and ".gz".
  if (dot == std::string_view::npos || dot == 0) {
    parts.stem.assign(name);
  } else {
    parts.stem.assign(name.substr(0, dot));
    parts.ext.assign(name.substr(dot));
  }
  return parts;
}

std::string JoinPath(std::string_view head, std::string_view tail) {
  while (tail.size() >= 2 && tail[0] == '.' && (tail[1] == '/' || tail[1] == '\\')) {
    tail.remove_prefix(2);
  }
  if (head.empty()) return std::string(tail);
  if (tail.empty()) return std::string(head);
  // An absolute tail replaces the head.
  if (tail.front() == '/') return std::string(tail);
  std::string out(head);
  if (out.back() != '/') out.push_back('/');
  out.append(tail);
  return out;
}

std::string ToSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ConfigPathToUtf8(std::string_view raw) {
  if (IsValidUtf8(raw)) return ToSlashes(raw);
  // Slashes are replaced after the conversion, because 0x5C can also be the second byte of a cp932
  // character, where it is no separator.
  return ToSlashes(Cp932ToUtf8(raw));
}

std::string GetCurrentDir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

bool SetCurrentDir(const std::string& path) {
  return !path.empty() && ::chdir(path.c_str()) == 0;
}

std::string GetProgramPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::FILE* OpenFileForReading(const std::string& path) {
  // Without O_NONBLOCK the open itself would wait for a pipe's writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  // The opened descriptor is examined, not the path, so the check holds for the very file that
  // will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was needed for the open only; the stream reads in blocking mode.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  data.clear();
  std::FILE* f = OpenFileForReading(path);
  if (!f) return false;
  // Room for the whole file at once: growing by appends copies a large
  // picture's bytes over and over on the way.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // The size is only a hint: the loop below reads to the end, so a file that reports size 0 or
    // grows meanwhile is still read.
    data.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  // A read error midway leaves no partial content with the caller.
  if (!ok) data.clear();
  return ok;
}

}  // namespace platform
