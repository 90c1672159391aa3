#include "brush/BrushText.h"

#include <cstring>

#include "engine/XmlListText.h"

namespace cxbrush {

std::string CutUtf8(const char* text, std::size_t max_bytes) {
  if (!text) return std::string();
  std::size_t n = std::strlen(text);
  if (n <= max_bytes) return std::string(text, n);
  n = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text, n);
}

std::string XmlEscape(const std::string& text) { return cx::xmllist::EscapeAttribute(text); }

void WriteIndent(FILE* fp, int level) {
  for (int i = 0; i < level; ++i) std::fputs("  ", fp);
}

}  // namespace cxbrush
