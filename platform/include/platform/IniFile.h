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
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kIniValueMax = 259;

std::string GetIniString(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value);

// The value read as a signed decimal number: leading blanks and a sign are
// allowed, reading stops at the first other character, a value with no
// digits gives 0; a missing key gives the default.
int GetIniInt(const std::string& path, std::string_view section, std::string_view key,
              int default_value);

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

}  // namespace platform
