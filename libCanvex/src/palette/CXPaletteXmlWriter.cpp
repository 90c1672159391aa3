// Writes the palette list ("cxpalette"): two blanks of indent per level,
// "\r\n" line ends, names escaped so that any name reads back unchanged.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "canvex/CXAtomicFile.h"
#include "canvex/CXPaletteMG.h"
#include "engine/XmlListText.h"
#include "palette/PaletteColorValue.h"

namespace {

bool Put(FILE* fp, const std::string& text) {
  // A short write counts as failure; empty text succeeds, as 0 equals 0.
  return std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

}  // namespace

bool CXPalette::WritePaletteToXml(FILE* fp, int indent_level) const {
  if (fp == nullptr) return false;
  // A negative level counts as 0; cast to size_t unclamped, it would ask for an enormous string.
  // Level 1 gives two blanks.
  const std::string indent(static_cast<std::size_t>(std::max(indent_level, 0)) * 2, ' ');
  std::string text = indent + "<palette name=\"" + cx::xmllist::EscapeAttribute(m_Name) + "\">\r\n";
  {
    // Held only while the nodes are read; the text is complete before Put touches the file.
    std::lock_guard<std::recursive_mutex> lock(m_CS);
    for (const CXPaletteNode_Ptr& node : m_Colors) {
      text += indent + "  <color name=\"" + cx::xmllist::EscapeAttribute(node->name) +
              "\" value=\"" + std::to_string(cx::palette::ValueFromPixel(node->color)) + "\"/>\r\n";
    }
  }
  text += indent + "</palette>\r\n";
  return Put(fp, text);
}

bool CXPaletteMG::WriteList() const {
  CXAtomicFile file(m_Path);
  FILE* fp = file.Open();
  if (fp == nullptr) return false;
  bool ok = Put(fp, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxpalette>\r\n");
  // Once ok is false the && skips the remaining palettes, so nothing is written after a failed
  // write.
  for (const CXPalette_Ptr& palette : m_Palettes) ok = ok && palette->WritePaletteToXml(fp, 1);
  ok = ok && Put(fp, "</cxpalette>\r\n");
  if (!ok) {
    // Abort leaves the previous list in place; only Commit replaces it.
    file.Abort();
    return false;
  }
  return file.Commit();
}
