/*
 * Escapes names for writing to XML lists, and parses numbers and decodes names when reading them
 * back.
 */
#include "engine/XmlListText.h"

#include <cstdio>
#include <limits>

#include "platform/TextEncoding.h"

namespace cx::xmllist {

std::string EscapeAttribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative
        // and be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          // The longest reference, "&#x1F;", takes 6 characters and a terminator, so 8 bytes are
          // enough.
          char ref[8];
          std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += ref;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Writes *out only on success, so a caller's default survives bad text.
bool ParseInt32(const char* text, int32_t* out) {
  if (text == nullptr) return false;
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  // Rejects an empty string and a lone sign.
  if (*p < '0' || *p > '9') return false;
  // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Checked after each digit, so value cannot overflow 64 bits however long the text. 2147483648
    // passes only with a minus sign.
    if (value > limit) return false;
  }
  *out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

std::string NameFromList(std::string_view raw) { return platform::StoredTextToUtf8(raw); }

}  // namespace cx::xmllist
