/*
 * Forwards attribute escaping to the shared XML list code and indents by two blanks per level,
 * writing nothing for level zero or below.
 */
#include "brush/BrushText.h"

#include <cstring>

#include "engine/XmlListText.h"

namespace cxbrush {

std::string XmlEscape(const std::string& text) { return cx::xmllist::EscapeAttribute(text); }

void WriteIndent(FILE* fp, int level) {
  for (int i = 0; i < level; ++i) std::fputs("  ", fp);
}

}  // namespace cxbrush
