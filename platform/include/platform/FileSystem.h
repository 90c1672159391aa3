#pragma once
// Files, folders and paths. Paths are UTF-8 and joined with "/". Paths that
// come from configuration files of the original program may use "\\" as the
// separator and may be stored in cp932; ConfigPathToUtf8 turns them into
// paths of this system (convert first, then swap separators: a cp932 trail
// byte can be 0x5C).
//
// Every function is thread-safe except the current-directory pair, which
// changes process state.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The suffix of a loadable library on this system.
inline constexpr const char* kLibrarySuffix = ".so";

bool PathExists(const std::string& path);  // file, folder or anything else
bool FileExists(const std::string& path);  // a regular file (following links)
bool DirectoryExists(const std::string& path);
// A regular file that exists and either has no write permission bit at all or
// cannot be written by this process: not to be written over (root too honours
// the missing bits).
bool IsReadOnlyFile(const std::string& path);

// Creates the folder and any missing parents. True when the folder exists
// afterwards (also when it existed before).
bool CreateDirectories(const std::string& path);

// The names (not paths) of the entries in `dir` that match the shell
// pattern (`*`, `?`, `[...]`), sorted by byte value; "." and ".." are left
// out. Matching is case-sensitive. An empty list when the folder is missing.
std::vector<std::string> ListDirectory(const std::string& dir, const std::string& pattern);

// A path split the way the original program split it: the folder part with
// its trailing separator ("" when none), the stem, and the extension with its
// dot ("" when none). "/a/b.tar.gz" -> "/a/", "b.tar", ".gz"; ".hidden" has
// no extension. Both "/" and "\\" count as separators.
struct PathParts {
  std::string dir;
  std::string stem;
  std::string ext;
};
PathParts SplitPath(std::string_view path);

// Joins two parts with one "/". An empty part yields the other; an absolute
// `tail` is returned as it stands. A leading "./" of `tail` is dropped.
std::string JoinPath(std::string_view head, std::string_view tail);

// Every "\\" becomes "/". Only for UTF-8 (or ASCII) text.
std::string ToSlashes(std::string_view path);

// A path read from a configuration file: text that is not valid UTF-8 is
// taken as cp932 and converted, then separators become "/".
std::string ConfigPathToUtf8(std::string_view raw);

// The current directory ("" when it cannot be read) and changing it.
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);

// The full path of the running program ("" when unknown).
std::string GetProgramPath();

// Opens a file for binary reading, as fopen(path, "rb") does, but only a
// regular file: a named pipe or a device in a file's place (a pipe blocks the
// open until someone writes to it, a device never ends) gives nullptr at once,
// errno EINVAL. The caller fcloses the file.
std::FILE* OpenFileForReading(const std::string& path);

// Reads a whole regular file. False (and `data` empty) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data);

}  // namespace platform
