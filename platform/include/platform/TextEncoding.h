#pragma once
// Conversions between the Japanese Windows code page (cp932, as the stored
// files and the plug-in interface of the original program hold their texts)
// and UTF-8, the encoding of every text in memory.
//
// Both directions convert the whole input. A byte sequence that does not
// convert becomes "?" in the output and makes the call return false, so the
// caller gets usable text and a clear signal that it is not exact. Embedded
// NUL bytes are converted like any other character.
//
// Thread-safe: every call opens its own converter.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// cp932 bytes -> UTF-8. False when a byte sequence is not valid cp932.
bool Cp932ToUtf8(std::string_view cp932, std::string& utf8);
// UTF-8 -> cp932 bytes. False when the input is not valid UTF-8 or holds a
// character that cp932 cannot represent.
bool Utf8ToCp932(std::string_view utf8, std::string& cp932);

// Convenience forms that return the (possibly "?"-substituted) text.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// True when the bytes form valid UTF-8 (pure ASCII included); overlong
// forms, surrogates and values past U+10FFFF are not valid.
bool IsValidUtf8(std::string_view bytes);

// A text stored by the original program (cp932) or by this one or a text
// editor (UTF-8): valid UTF-8 stands as it is, anything else is taken as
// cp932, with "?" for what is not cp932 either.
std::string StoredTextToUtf8(std::string_view stored);

// The length of the longest start of `text` of at most max_bytes bytes that
// does not end inside a UTF-8 character, so a cut name never ends in half a
// character. Bytes that do not form a character count one each.
size_t Utf8PrefixLength(std::string_view text, size_t max_bytes);
// The text cut there.
std::string CutUtf8(std::string_view text, size_t max_bytes);

}  // namespace platform
