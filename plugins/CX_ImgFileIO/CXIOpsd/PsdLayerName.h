#pragma once
// Layer names at the file boundary. In memory names are UTF-8. The Pascal
// name field holds at most 255 bytes in the ANSI code page (cp932); the
// Unicode name block ("luni") holds the whole name in UTF-16, big-endian.
//
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace psd {

// A Pascal name as read: valid UTF-8 (some writers store UTF-8; plain
// ASCII included) stays as it is, anything else is taken as cp932, with '?'
// for what does not map.
std::string NameFromPascalBytes(std::string_view bytes);

// The name for the Pascal field: cp932, cut to at most 255 bytes without
// splitting a double-byte character.
std::string PascalBytesFromName(std::string_view utf8);

// UTF-16 code units (host order) <-> UTF-8. Unpaired surrogates become
// U+FFFD; invalid UTF-8 bytes become U+FFFD as well.
std::string Utf8FromUtf16(const char16_t* units, size_t count);
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace psd
