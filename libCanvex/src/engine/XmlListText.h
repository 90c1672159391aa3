#pragma once
// Text helpers shared by the readers and writers of the XML lists (tools,
// effects, palettes): attribute escaping for the writers, strict number
// parsing and name clipping for the readers. Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cx::xmllist {

// The text as an XML attribute value between double quotes: & < > " and the
// control characters are written as references, so any name reads back as it
// was written.
std::string EscapeAttribute(std::string_view text);

// A signed 32-bit decimal: an optional '-' or '+' and at least one digit,
// nothing else (no blanks, no "0x"); a value outside the 32-bit range fails
// instead of wrapping.
bool ParseInt32(const char* text, int32_t* out);

// Names are held as UTF-8. A name read from a list written by an older
// version may be cp932 (the Japanese Windows code page): text that is not
// valid UTF-8 is converted from cp932, with "?" for what is not cp932 either.
std::string NameFromList(std::string_view raw);

}  // namespace cx::xmllist
