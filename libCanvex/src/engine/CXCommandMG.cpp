/*
 * Keeps a name-sorted table of commands, filled from a folder's libraries and from objects
 * registered by callers, and creates and releases command objects through it. SetStartDir has to
 * come before Init, which builds its folder path from it. Init records only each library's path
 * and display name; the library is loaded again when a command is created. Objects made by a
 * library are remembered with its handle, which tells ReleaseCXCommand where to release them and
 * sets them apart from registered objects.
 */
#include "canvex/CXCommandMG.h"

#include <cstring>
#include <iterator>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXCommand.h"
#include "canvex/ICXModule.h"
#include "canvex/OutputError.h"
#include "engine/PluginLibrary.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

std::string CXCommandMG::m_CXStartDir;
std::string CXCommandMG::m_CXCommandDir;
// Keyed by file stem or registered name. Ids are positions in this sorted map, so adding or
// removing a name shifts the ids of those after it; keep names, not ids, across such changes.
std::map<std::string, std::unique_ptr<_CMD_DATA>> CXCommandMG::m_CXCommand_Map;
// Live objects made by a library, each with the handle it must be released through. Registered
// objects are not entered.
std::map<ICXCommand*, void*> CXCommandMG::m_CreateCXCommand_Map;

namespace {

// dst must have room for CX_MODULE_NAME_SIZE bytes; longer text is cut to leave space for the
// terminator.
void CopyName(const std::string& s, char* dst) {
  const std::size_t n = std::min(s.size(), CX_MODULE_NAME_SIZE - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

}  // namespace

void CXCommandMG::SetStartDir(const char* dir) { m_CXStartDir = dir ? dir : ""; }

void CXCommandMG::Init(const char* folder) {
  m_CXCommandDir = folder ? folder : "";
  const std::string rel_dir = platform::ConfigPathToUtf8(m_CXCommandDir);
  const std::string dir = platform::JoinPath(platform::ToSlashes(m_CXStartDir), rel_dir);
  const auto files = platform::ListDirectory(dir, std::string("*") + platform::kLibrarySuffix);
  if (files.empty()) {
    OutputError::PushLog(LOG_LEVEL_2, "can't find command dll dir");
    return;
  }
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  for (const std::string& file : files) {
    const std::string path = platform::JoinPath(dir, file);
    platform::LibraryHandle lib = loader.Load(path);
    if (lib == nullptr) {
      OutputError::Alert("error: CXCommandMG::Init() LoadLibrary(), ", path.c_str());
      OutputError::PushLog(LOG_LEVEL_0, "LoadLibrary last error = ", loader.LastError().c_str());
      continue;
    }
    auto get_display_name =
        platform::FindFunction<GetCXCommandDisplayNameJaProc>(lib, "GetCXCommandDisplayNameJa");
    if (get_display_name == nullptr) {
      // The file is named: without it, nothing tells which library in the folder was left out.
      OutputError::Alert("error: CXCommandMG::Init() GetProcAddress(), GetCXCommandDisplayNameJa in ", path.c_str());
      loader.Unload(lib);
      continue;
    }
    char display_name[CX_MODULE_NAME_SIZE] = {};
    get_display_name(display_name);
    // Ends the text inside the buffer even if the library filled it to the last byte.
    display_name[CX_MODULE_NAME_SIZE - 1] = '\0';
    // The display name is already copied, so the library need not stay loaded; CallDLL loads it
    // again on demand.
    loader.Unload(lib);

    const std::string name = platform::SplitPath(file).stem;
    // The first entry wins: a name registered earlier or found by a previous Init keeps its data,
    // though the load is still logged.
    if (m_CXCommand_Map.count(name) == 0) {
      auto data = std::make_unique<_CMD_DATA>();
      data->path = path;
      data->display_name = display_name;
      m_CXCommand_Map.emplace(name, std::move(data));
    }
    OutputError::PushLog(LOG_LEVEL_0, "load command dll, ", platform::JoinPath(rel_dir, file).c_str());
  }
}

bool CXCommandMG::ReleaseWithLibrary(ICXCommand** pp, void* library) {
  if (cx::plugin::ReleaseWithLibrary(pp, library, "ReleaseCXCommand")) return true;
  OutputError::Alert("error: CXCommandMG::ReleaseCXCommand() GetProcAddress()");
  return false;
}

void CXCommandMG::End() {
  m_CXCommand_Map.clear();
  // Each object is released through its own library; one library without the
  // export does not keep the others from theirs.
  auto live = std::move(m_CreateCXCommand_Map);
  // The map is emptied before the first release, so a command whose release calls back into
  // ReleaseCXCommand finds no entry and is not released twice.
  m_CreateCXCommand_Map.clear();
  for (auto& [object, library] : live) {
    // Map keys are const, while the release needs a pointer it can write to.
    ICXCommand* p = object;
    ReleaseWithLibrary(&p, library);
  }
}

bool CXCommandMG::AddExtrnCommandToTable(const char* name, ICXCommand* command) {
  if (name == nullptr || m_CXCommand_Map.count(name) != 0) return false;
  auto data = std::make_unique<_CMD_DATA>();
  data->display_name = name;
  // The path stays empty, so a null command gives an entry that is listed but creates nothing.
  data->pCommand = command;
  m_CXCommand_Map.emplace(name, std::move(data));
  return true;
}

bool CXCommandMG::RemoveExtrnCommandToTable(const char* name) {
  return name != nullptr && m_CXCommand_Map.erase(name) != 0;
}

int CXCommandMG::GetCommandID(const char* name) {
  if (name == nullptr) return -1;
  auto it = m_CXCommand_Map.find(name);
  if (it == m_CXCommand_Map.end()) return -1;
  // With the names a, b and c in the table, b gets CX_COMMAND_MIN_ID + 1. EntryAt is the reverse
  // step.
  return CX_COMMAND_MIN_ID + static_cast<int>(std::distance(m_CXCommand_Map.begin(), it));
}

// One past the highest id in use: three commands end at CX_COMMAND_MIN_ID + 2, and this returns
// CX_COMMAND_MIN_ID + 3.
int CXCommandMG::GetMaxID() { return CX_COMMAND_MIN_ID + static_cast<int>(m_CXCommand_Map.size()); }

namespace {

template <typename Map>
auto EntryAt(Map& map, int id) {
  // The range has to be checked first, since advancing past the map's end is undefined.
  if (id < CX_COMMAND_MIN_ID || id - CX_COMMAND_MIN_ID >= static_cast<int>(map.size())) return map.end();
  return std::next(map.begin(), id - CX_COMMAND_MIN_ID);
}

}  // namespace

bool CXCommandMG::GetCommandName(int id, std::string& name) {
  auto it = EntryAt(m_CXCommand_Map, id);
  if (it == m_CXCommand_Map.end()) return false;
  // Cut to the length the char buffer form can hold, so both forms return the same name.
  name = it->first.substr(0, CX_MODULE_NAME_SIZE - 1);
  return true;
}

bool CXCommandMG::GetCommandName(int id, char* dst) {
  std::string name;
  if (!GetCommandName(id, name)) return false;
  CopyName(name, dst);
  return true;
}

bool CXCommandMG::GetDisplayName(const char* name, char* dst) {
  if (name == nullptr) return false;
  auto it = m_CXCommand_Map.find(name);
  if (it == m_CXCommand_Map.end()) return false;
  CopyName(it->second->display_name, dst);
  return true;
}

bool CXCommandMG::GetDisplayName(int id, char* dst) {
  auto it = EntryAt(m_CXCommand_Map, id);
  if (it == m_CXCommand_Map.end()) return false;
  CopyName(it->second->display_name, dst);
  return true;
}

ICXCommand* CXCommandMG::CreateFromEntry(const _CMD_DATA& data) {
  // A registered object is handed out as it is, so repeated calls for its name return the same
  // pointer.
  if (data.pCommand != nullptr) return data.pCommand;
  if (data.path.empty()) return nullptr;
  return CallDLL(data.path);
}

ICXCommand* CXCommandMG::CreateCXCommand(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = m_CXCommand_Map.find(name);
  return it == m_CXCommand_Map.end() ? nullptr : CreateFromEntry(*it->second);
}

ICXCommand* CXCommandMG::CreateCXCommand(int id) {
  auto it = EntryAt(m_CXCommand_Map, id);
  return it == m_CXCommand_Map.end() ? nullptr : CreateFromEntry(*it->second);
}

// Loads the library once per call. Each failure after the load unloads it again, so a handle is
// kept only together with a live object.
ICXCommand* CXCommandMG::CallDLL(const std::string& path) {
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  platform::LibraryHandle lib = loader.Load(path);
  if (lib == nullptr) {
    OutputError::Alert("error: CXCommandMG::CallDLL() LoadLibrary()");
    OutputError::PushLog(LOG_LEVEL_0, "LoadLibrary last error = ", loader.LastError().c_str());
    return nullptr;
  }
  auto create = platform::FindFunction<CreateCXCommandProc>(lib, "CreateCXCommand");
  if (create == nullptr) {
    OutputError::Alert("error: CXCommandMG::CallDLL() GetProcAddress()");
    loader.Unload(lib);
    return nullptr;
  }
  ICXCommand* command = create();
  if (command == nullptr) {
    OutputError::PushLog(LOG_LEVEL_2, "faild Create CXCommand in ", path.c_str());
    loader.Unload(lib);
    return nullptr;
  }
  // The library stays loaded while the object lives, because the object's code is in it.
  m_CreateCXCommand_Map[command] = lib;
  return command;
}

void CXCommandMG::ReleaseCXCommand(ICXCommand** pp) {
  if (pp == nullptr || *pp == nullptr) return;
  auto it = m_CreateCXCommand_Map.find(*pp);
  // Registered objects end here untouched, and the caller's pointer keeps its value.
  if (it == m_CreateCXCommand_Map.end()) return;
  // Copied out first, as erase invalidates the iterator. The entry goes before the release, as in
  // End.
  void* library = it->second;
  m_CreateCXCommand_Map.erase(it);
  // With the entry gone a second call could not release the object, so the caller's pointer is
  // cleared on failure too.
  if (!ReleaseWithLibrary(pp, library)) *pp = nullptr;
}

// Counts only objects made by libraries and not yet released.
std::size_t CXCommandMG::GetLiveCommandCount() { return m_CreateCXCommand_Map.size(); }
