#pragma once
// Reads the tool list ("cxtool") into a tool manager, loading each listed
// tool library and creating its tool. Each element is acted on as the walk
// enters it; an element the list does not define gives a WARNING record and
// the walk goes on.

#include <tinyxml2.h>

#include <string>
#include <utility>

#include "canvex/CXToolMG.h"

class CXToolXmlVisitor : public tinyxml2::XMLVisitor {
 public:
  // Relative library paths in the list are taken from `start_dir`.
  CXToolXmlVisitor(CXToolMG* manager, std::string start_dir)
      : m_Manager(manager), m_StartDir(std::move(start_dir)) {}

  bool VisitEnter(const tinyxml2::XMLElement& element,
                  const tinyxml2::XMLAttribute* first_attribute) override;

 private:
  void EnterTool(const tinyxml2::XMLElement& element);

  CXToolMG* m_Manager;                    // not owned
  std::string m_StartDir;
  CXToolGroup* m_CurrentGroup = nullptr;  // owned by the manager once added
};
