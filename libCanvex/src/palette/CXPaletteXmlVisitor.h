#pragma once
// Reads the palette list ("cxpalette") into a palette manager. Each element
// is acted on as the walk enters it; an element or attribute the list does
// not define gives a WARNING record and the walk goes on.

#include <tinyxml2.h>

#include "canvex/CXPaletteMG.h"

class CXPaletteXmlVisitor : public tinyxml2::XMLVisitor {
 public:
  explicit CXPaletteXmlVisitor(CXPaletteMG* manager) : m_Manager(manager) {}

  bool VisitEnter(const tinyxml2::XMLElement& element,
                  const tinyxml2::XMLAttribute* first_attribute) override;

 private:
  void EnterPalette(const tinyxml2::XMLAttribute* first_attribute);
  void EnterColor(const tinyxml2::XMLAttribute* first_attribute);

  CXPaletteMG* m_Manager;         // not owned
  CXPalette_Ptr m_CurrentPalette;  // the palette that colours go to
};
