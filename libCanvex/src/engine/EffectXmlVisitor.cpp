#include "engine/EffectXmlVisitor.h"

#include <cstring>
#include <string>

#include "canvex/CXPluginExports.h"
#include "canvex/OutputError.h"
#include "engine/PluginLibrary.h"
#include "engine/XmlListText.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

bool EffectXmlVisitor::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute*) {
  const char* tag = element.Name();
  if (std::strcmp(tag, "cxeffect") == 0) {
    // the root: nothing to do
  } else if (std::strcmp(tag, "effect_group") == 0) {
    EnterGroup(element);
  } else if (std::strcmp(tag, "effect") == 0) {
    EnterEffect(element);
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "effect config xml: unkown tag ", tag);
  }
  return true;
}

void EffectXmlVisitor::EnterGroup(const tinyxml2::XMLElement& element) {
  // A group without a name, or with a name already taken, still collects
  // its effects but is never listed, so they are lost.
  m_CurrentGroup = std::make_shared<EffectMG::Group>();
  const char* name = element.Attribute("name");
  if (name == nullptr) return;
  m_CurrentGroup->name = cx::xmllist::NameFromList(name);
  m_Manager->m_Groups.emplace(EffectMG::OrderKey(m_CurrentGroup->name), m_CurrentGroup);
}

void EffectXmlVisitor::EnterEffect(const tinyxml2::XMLElement& element) {
  if (!m_CurrentGroup) return;  // before the first group: ignored
  const char* path_attr = element.Attribute("path");
  const std::string path = platform::ConfigPathToUtf8(path_attr ? path_attr : "");

  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  platform::LibraryHandle lib = cx::plugin::LoadListedLibrary(m_Manager->PluginDir(), path, "error: EffectMG::Init() LoadLibrary(), ");
  if (lib == nullptr) return;
  auto get_name = reinterpret_cast<GetEffectDisplayNameJaProc>(loader.FindSymbol(lib, "GetEffectDisplayNameJa"));
  if (get_name == nullptr) {
    OutputError::Alert("error: EffectMG::Init() GetProcAddress(), GetEffectDisplayNameJa in ", path.c_str());
    loader.Unload(lib);
    return;
  }
  char buffer[256] = {};
  get_name(buffer);
  buffer[255] = '\0';
  loader.Unload(lib);

  EffectMG::EffectEntry entry{cx::xmllist::NameFromList(buffer), path};
  // A display name already in the group keeps its first library.
  m_CurrentGroup->effects.emplace(EffectMG::OrderKey(entry.display_name), std::move(entry));
}
