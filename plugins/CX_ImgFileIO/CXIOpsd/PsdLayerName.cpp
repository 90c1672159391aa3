/*
 * Converts layer names between UTF-8, the bytes of the Pascal field and UTF-16, keeping no state
 * between calls. The Pascal pair passes ASCII through untouched and leaves other text to the
 * platform's converters; only the length cut is done here. The UTF-16 pair decodes and encodes by
 * hand and puts U+FFFD where the input does not decode, so damaged text never stops a conversion.
 */
#include "PsdLayerName.h"

#include "platform/TextEncoding.h"

namespace psd {

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Bytes 0xA1 to 0xDF lie outside both ranges because they are single-byte half-width katakana.
bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

// Writers that store no Unicode name (ImageMagick among them) put UTF-8 in
// the Pascal field. Most UTF-8 names are valid cp932 too, read as other
// characters, while cp932 text is almost never valid UTF-8: UTF-8 first.
std::string NameFromPascalBytes(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  return platform::StoredTextToUtf8(bytes);  // cp932 with '?' where a byte does not map
}

std::string PascalBytesFromName(std::string_view utf8) {
  std::string bytes = IsAscii(utf8) ? std::string(utf8) : platform::Utf8ToCp932(utf8);
  size_t n = 0;
  while (n < bytes.size()) {
    size_t step = IsCp932LeadByte(static_cast<uint8_t>(bytes[n])) ? 2 : 1;
    // After 254 single bytes a double-byte character would end at 256, so the name is cut at 254.
    // A lead byte with nothing after it is dropped too.
    if (n + step > 255 || n + step > bytes.size()) break;
    n += step;
  }
  bytes.resize(n);
  return bytes;
}

std::string Utf8FromUtf16(const char16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t u = units[i];
    // A pair such as D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    uint32_t cp = kReplacement;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xF4) {
      len = b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4);
      // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
      uint32_t v = b & (0x3F >> (len - 1));
      bool ok = i + len <= s.size();
      for (size_t k = 1; ok && k < len; ++k) {
        uint8_t c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        v = (v << 6) | (c & 0x3F);
      }
      // Two-byte overlong forms need no test, as 0xC0 and 0xC1 are not accepted as first bytes.
      bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
      if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
      } else {
        // Moving on by one byte only keeps a valid character right after the damage: E3 81 41
        // gives U+FFFD twice, then A.
        len = 1;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace psd
