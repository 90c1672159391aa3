/*
 * Keeps the list of effect plug-ins by group and hands out live effect objects made from their
 * libraries. Init reads the XML list through EffectXmlVisitor, which fills m_Groups; GetEffectTree
 * and CreateEffect then work from those groups. CreateEffect loads the library again and pairs it
 * with the new object in m_LiveEffects, so the code behind the object stays loaded until
 * ReleaseEffect or End frees both.
 */
#include "canvex/EffectMG.h"

#include <tinyxml2.h>

#include "canvex/CXPluginExports.h"
#include "canvex/OutputError.h"
#include "canvex/ConfigFileUtil.h"
#include "engine/EffectXmlVisitor.h"
#include "engine/PluginLibrary.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

// The cp932 bytes come first, so keys compare in cp932 order. The UTF-8 name after the NUL keeps
// names apart that cp932 cannot tell apart: two different characters that both become "?" still
// give two keys.
std::string EffectMG::OrderKey(const std::string& utf8_name) {
  std::string key;
  platform::Utf8ToCp932(utf8_name, key);  // "?" where cp932 has no character
  key += '\0';
  key += utf8_name;
  return key;
}

void EffectMG::SetStartDir(const char* dir) { m_StartDir = dir ? dir : ""; }

void EffectMG::Init(const char* path) {
  m_XmlPath = path ? path : "";
  // Cleared before any early return, so a list that cannot be loaded leaves no groups from an
  // earlier Init.
  m_Groups.clear();
  const std::string file = platform::JoinPath(platform::ToSlashes(m_StartDir),
                                              platform::ConfigPathToUtf8(m_XmlPath));
  if (!platform::PathExists(file)) MakeDefaultEffectXmlFile(file);

  tinyxml2::XMLDocument doc;
  if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
    OutputError::PushLog(LOG_LEVEL_1, "faild load effect config xml file");
    const auto damaged = cx::config_file::ReplaceDamaged(file, m_ShippedFile, "effect config xml file");
    if (damaged == cx::config_file::Damaged::kUntouched) return;
    // kBackedUp means the damaged file is still in place with a copy beside it, so the built-in
    // list may overwrite it. After kReplaced the shipped list is already there and is only loaded
    // again.
    if (damaged == cx::config_file::Damaged::kBackedUp) MakeDefaultEffectXmlFile(file);
    if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) return;
  }
  EffectXmlVisitor visitor(this);
  doc.Accept(&visitor);
}

bool EffectMG::ReleaseLiveEffect(IEffect* effect, void* library) {
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  auto release = reinterpret_cast<ReleaseCXEffectProc>(loader.FindSymbol(library, "ReleaseCXEffect"));
  if (release == nullptr) {
    OutputError::Alert("error: EffectMG::ReleaseEffect() GetProcAddress()");
    return false;
  }
  // The export takes the pointer's address, so it gets a local copy and cannot change the
  // caller's. The library is unloaded only afterwards, because the releasing code lives in it.
  IEffect* copy = effect;
  release(&copy);
  loader.Unload(library);
  return true;
}

void EffectMG::End() {
  // An effect whose library lacks the release export cannot be freed; its
  // library stays loaded so the object's code stays valid. The others are
  // still released.
  for (auto& [effect, library] : m_LiveEffects) ReleaseLiveEffect(effect, library);
  m_LiveEffects.clear();
}

std::vector<EffectTreeGroup> EffectMG::GetEffectTree() const {
  std::vector<EffectTreeGroup> tree;
  tree.reserve(m_Groups.size());
  for (const auto& [key, group] : m_Groups) {
    EffectTreeGroup g{group->name, {}};
    for (const auto& [effect_key, entry] : group->effects) g.effects.push_back(entry.display_name);
    tree.push_back(std::move(g));
  }
  return tree;
}

IEffect* EffectMG::CreateEffect(const char* display_name) {
  if (display_name == nullptr) return nullptr;
  const std::string key = OrderKey(display_name);
  const EffectEntry* found = nullptr;
  // When several groups hold the same display name, the first group in map order supplies the
  // library.
  for (const auto& [group_key, group] : m_Groups) {
    auto it = group->effects.find(key);
    if (it != group->effects.end()) {
      found = &it->second;
      break;
    }
  }
  if (found == nullptr) return nullptr;

  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  // Relative list paths are taken from the program's folder, as at Init.
  platform::LibraryHandle lib = loader.Load(cx::plugin::ListedLibraryFile(PluginDir(), found->path));
  if (lib == nullptr) {
    OutputError::Alert("error: EffectMG::CreateEffect() LoadLibrary()");
    return nullptr;
  }
  auto create = reinterpret_cast<CreateCXEffectProc>(loader.FindSymbol(lib, "CreateCXEffect"));
  if (create == nullptr) {
    OutputError::Alert("error: EffectMG::CreateEffect() GetProcAddress()");
    loader.Unload(lib);
    return nullptr;
  }
  IEffect* effect = create();
  if (effect == nullptr || m_LiveEffects.count(effect) != 0) {
    // Nothing to hold the library for (or a plug-in handing out one object
    // twice, which the first holder already owns).
    loader.Unload(lib);
    return nullptr;
  }
  m_LiveEffects.emplace(effect, lib);
  return effect;
}

void EffectMG::ReleaseEffect(IEffect*& effect) {
  if (effect == nullptr) return;
  auto it = m_LiveEffects.find(effect);
  if (it == m_LiveEffects.end()) return;  // not ours to release
  // On failure the entry stays in m_LiveEffects and the caller's pointer stays set; both are
  // dropped only once the object is gone.
  if (!ReleaseLiveEffect(it->first, it->second)) return;
  m_LiveEffects.erase(it);
  effect = nullptr;
}
