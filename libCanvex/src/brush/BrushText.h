#pragma once
// Small text helpers of the brush code: names held in 256-byte buffers, and
// attribute values written into the brush list.

#include <cstdio>
#include <string>

namespace cxbrush {

// The text as an attribute value: &, <, >, " and control characters become
// references, so any name reads back as it was written.
std::string XmlEscape(const std::string& text);

// Writes (level * 2) blanks.
void WriteIndent(FILE* fp, int level);

}  // namespace cxbrush
