#pragma once
// Reads the effect list ("cxeffect") into an effect manager. Each element is
// acted on as the walk enters it; an element the list does not define gives
// a WARNING record and the walk goes on.

#include <memory>

#include <tinyxml2.h>

#include "canvex/EffectMG.h"

class EffectXmlVisitor : public tinyxml2::XMLVisitor {
 public:
  explicit EffectXmlVisitor(EffectMG* manager) : m_Manager(manager) {}

  bool VisitEnter(const tinyxml2::XMLElement& element,
                  const tinyxml2::XMLAttribute* first_attribute) override;

 private:
  void EnterGroup(const tinyxml2::XMLElement& element);
  void EnterEffect(const tinyxml2::XMLElement& element);

  EffectMG* m_Manager;                              // not owned
  std::shared_ptr<EffectMG::Group> m_CurrentGroup;  // where effects go; may be unlisted
};
