#pragma once
// Windows-style ini files ("[section]" lines and "key=value" lines), read and
// written with the behaviour of the private-profile calls the original
// program used:
//  - section and key names compare case-insensitively (ASCII letters);
//    the first matching section and the first matching key in it count;
//  - a missing file, section or key gives the default; names and values are
//    trimmed of blanks, and a value wrapped in matching quotes loses them;
//  - a value read is cut to kIniValueMax bytes (less when that would split
//    a UTF-8 character);
//  - a write replaces the value in place and keeps every other line
//    (comments, order, other sections, line endings); a missing key is added
//    after the last entry of its section, a missing section at the end of
//    the file, a missing file is created. The file is replaced atomically.
// Values are bytes: a file stored in cp932 stays cp932; converting is the
// caller's business (see ConfigPathToUtf8 in FileSystem.h).
//
// Thread-safe: writes within the process are serialised.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr size_t kIniValueMax = 259;

std::string GetIniString(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value);

// The value read as a signed decimal number: leading blanks and a sign are
// allowed, reading stops at the first other character, a value with no
// digits gives 0; a missing key gives the default.
int GetIniInt(const std::string& path, std::string_view section, std::string_view key,
              int default_value);

// A file read once, for a caller that looks up many values (a list of
// numbered sections): each Get* call above reads and splits the whole file,
// which over hundreds of sections makes a read of seconds or minutes. The
// lookups are the same as theirs; a missing file reads as an empty one.
class IniFileSnapshot {
 public:
  explicit IniFileSnapshot(const std::string& path);
  IniFileSnapshot(const IniFileSnapshot&) = delete;  // the lines point into the text
  IniFileSnapshot& operator=(const IniFileSnapshot&) = delete;

  std::string GetString(std::string_view section, std::string_view key, std::string_view default_value) const;
  int GetInt(std::string_view section, std::string_view key, int default_value) const;

 private:
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  std::string data_;
  std::vector<std::string_view> lines_;
};

// Whether file contents can be an ini file at all, so that a file of other
// bytes is not read as an empty one and then written over. Not ini text: a
// NUL or another control byte (tab, line and page breaks, carriage return and
// the DOS end-of-file mark 0x1A excepted), or lines that hold something yet
// none of them a "[section]" or a "key=value" line. An empty file, one of
// blank lines and comments only, CRLF line ends, a UTF-8 byte-order mark and
// cp932 or UTF-8 text are all ini text.
bool IsIniText(std::string_view data);

// False when the file cannot be written; the old file is then unchanged.
bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

// Several values of one section in one write of the file, with the text
// that writing them one by one in this order leaves. False, with the old
// file unchanged, when it cannot be written or a key is empty.
struct IniEntry {
  std::string_view key;
  std::string_view value;
};
bool WriteIniStrings(const std::string& path, std::string_view section, std::span<const IniEntry> entries);

}  // namespace platform
