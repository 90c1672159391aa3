/*
 * Turns the XML tool list into live tools in document order: a tool_group element becomes the
 * current group, and a tool element after it loads a library, creates a tool and joins that group.
 * The manager owns both, and the group only lists the tool.
 */
#include "engine/CXToolXmlVisitor.h"

#include <cstring>
#include <string>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXTool.h"
#include "canvex/OutputError.h"
#include "engine/PluginLibrary.h"
#include "engine/XmlListText.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

bool CXToolXmlVisitor::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute*) {
  const char* tag = element.Name();
  if (std::strcmp(tag, "cxtool") == 0) {
    // the root: nothing to do
  } else if (std::strcmp(tag, "tool_group") == 0) {
    // Listed at once, so a group without tools still shows.
    m_CurrentGroup = new CXToolGroup();
    if (const char* name = element.Attribute("name")) {
      m_CurrentGroup->SetName(cx::xmllist::NameFromList(name).c_str());
    }
    m_Manager->AddToolGroup(m_CurrentGroup);
  } else if (std::strcmp(tag, "tool") == 0) {
    EnterTool(element);
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "tool config xml: unkown tag ", tag);
  }
  // True makes tinyxml2 go on into the children, so elements inside an unknown tag are still
  // visited.
  return true;
}

void CXToolXmlVisitor::EnterTool(const tinyxml2::XMLElement& element) {
  const char* path_attr = element.Attribute("path");
  if (path_attr == nullptr) return;  // nothing to load
  const std::string path = platform::ConfigPathToUtf8(path_attr);
  if (m_CurrentGroup == nullptr) {
    // A tool that no group would list could never be chosen: it is not
    // loaded at all.
    OutputError::PushLog(LOG_LEVEL_1, "tool config xml: tool outside any tool_group: ", path.c_str());
    return;
  }

  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  platform::LibraryHandle lib =
      cx::plugin::LoadListedLibrary(m_StartDir, path, "error: faild to load dll ", /*alert_on_failure=*/false);
  if (lib == nullptr) return;
  auto create = reinterpret_cast<CreateCXToolProc>(loader.FindSymbol(lib, "CreateCXTool"));
  // Until a tool holds the handle, this method has to unload the library itself on each way out.
  if (create == nullptr) {
    OutputError::PushLog(LOG_LEVEL_2, "error: faild to load dll ", path.c_str());
    loader.Unload(lib);
    return;
  }
  ICXTool* tool = create();
  if (tool == nullptr) {
    loader.Unload(lib);
    return;
  }
  // Set before the tool is adopted, because the manager's ToolRelease asks the tool for this
  // handle to free it together with its library.
  tool->SetDllHandle(lib);
  m_Manager->AdoptTool(tool);
  m_CurrentGroup->AddTool(tool);
}
