#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace platform {
namespace {

// Converts `in` with iconv from `from` to `to`. An input sequence that does
// not convert (invalid, incomplete or unrepresentable) is replaced by "?" and
// skipped; the result is false then.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out,
             bool utf8_input) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.assign(in);
    return false;
  }
  bool exact = true;
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof(buf);
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the offending character.
    exact = false;
    out.push_back('?');
    size_t skip = 1;
    if (utf8_input) {
      // Skip a whole UTF-8 character when its lead byte says how long it is,
      // so that one unrepresentable character gives one "?".
      unsigned char lead = static_cast<unsigned char>(*src);
      size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      size_t valid = 1;
      while (valid < len && valid < src_left &&
             (static_cast<unsigned char>(src[valid]) & 0xC0) == 0x80) {
        ++valid;
      }
      skip = valid;
    }
    if (skip > src_left) skip = src_left;
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  }
  // Flush any pending state.
  char* dst = buf;
  size_t dst_left = sizeof(buf);
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buf, static_cast<size_t>(dst - buf));
  iconv_close(cd);
  return exact;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string& utf8) {
  return Convert("UTF-8", "CP932", cp932, utf8, false);
}

bool Utf8ToCp932(std::string_view utf8, std::string& cp932) {
  return Convert("CP932", "UTF-8", utf8, cp932, true);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  Cp932ToUtf8(cp932, out);
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  Utf8ToCp932(utf8, out);
  return out;
}

namespace {

// Length of the well-formed UTF-8 character at bytes[i], 0 when none starts
// there: overlong forms, surrogates and values past U+10FFFF are not UTF-8.
size_t CharLength(std::string_view bytes, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return 0;
  }
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = CharLength(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string StoredTextToUtf8(std::string_view stored) {
  return IsValidUtf8(stored) ? std::string(stored) : Cp932ToUtf8(stored);
}

size_t Utf8PrefixLength(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // Only the character that would straddle the cut can end the prefix
  // early; it starts at most three bytes before the cut.
  for (size_t back = 1; back <= 3 && back <= max_bytes; ++back) {
    const size_t start = max_bytes - back;
    const size_t len = CharLength(text, start);
    if (len > back) return start;  // a whole character starts there and does not fit
    if (len != 0) break;           // the bytes before the cut end a character
  }
  return max_bytes;
}

std::string CutUtf8(std::string_view text, size_t max_bytes) {
  return std::string(text.substr(0, Utf8PrefixLength(text, max_bytes)));
}

}  // namespace platform
