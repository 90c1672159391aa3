/*
 * Turns the elements of a palette list into palettes while tinyxml2 walks the document. A palette
 * element creates a palette, hands it to the manager and leaves it in m_CurrentPalette; color
 * elements entered later add to that one, so document order decides where a colour lands.
 */
#include "palette/CXPaletteXmlVisitor.h"

#include <cstring>
#include <string>

#include "canvex/OutputError.h"
#include "engine/XmlListText.h"
#include "palette/PaletteColorValue.h"

namespace {

void WarnUnknownAttribute(const tinyxml2::XMLAttribute* a) {
  // The record carries the attribute's value, as the older versions wrote it.
  OutputError::PushLog(LOG_LEVEL_1, "palette config xml: unkown attribute ", a->Value());
}

}  // namespace

bool CXPaletteXmlVisitor::VisitEnter(const tinyxml2::XMLElement& element,
                                     const tinyxml2::XMLAttribute* first_attribute) {
  const char* tag = element.Name();
  if (std::strcmp(tag, "cxpalette") == 0) {
    // the root: nothing to do
  } else if (std::strcmp(tag, "palette") == 0) {
    EnterPalette(first_attribute);
  } else if (std::strcmp(tag, "color") == 0) {
    EnterColor(first_attribute);
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "palette config xml: unkown tag ", tag);
  }
  // True even for an unknown tag, so the walk still descends into its children and reads the known
  // elements there.
  return true;
}

void CXPaletteXmlVisitor::EnterPalette(const tinyxml2::XMLAttribute* first_attribute) {
  CXPalette_Ptr palette = CreateCXPalette();
  for (const tinyxml2::XMLAttribute* a = first_attribute; a; a = a->Next()) {
    if (std::strcmp(a->Name(), "name") == 0) {
      palette->SetName(cx::xmllist::NameFromList(a->Value()).c_str());
    } else {
      WarnUnknownAttribute(a);
    }
  }
  m_CurrentPalette = palette;
  // A palette with no name attribute is added as well. Its colours come later, through
  // m_CurrentPalette.
  m_Manager->AddPalette(palette);
}

void CXPaletteXmlVisitor::EnterColor(const tinyxml2::XMLAttribute* first_attribute) {
  if (!m_CurrentPalette) return;  // a colour outside any palette has nowhere to go
  int recognised = 0;
  std::string name;
  int32_t value = 0;
  for (const tinyxml2::XMLAttribute* a = first_attribute; a; a = a->Next()) {
    if (std::strcmp(a->Name(), "name") == 0) {
      name = cx::xmllist::NameFromList(a->Value());
      ++recognised;
    } else if (std::strcmp(a->Name(), "value") == 0) {
      if (cx::xmllist::ParseInt32(a->Value(), &value)) ++recognised;
    } else {
      WarnUnknownAttribute(a);
    }
  }
  // A missing name or value, or a value that ParseInt32 refuses, keeps the count below 2 and the
  // colour is dropped.
  if (recognised != 2) {
    OutputError::PushLog(LOG_LEVEL_1, "palette config xml: invalid attribute");
    return;
  }
  m_CurrentPalette->AddColor(name.c_str(), cx::palette::PixelFromValue(value));
}
