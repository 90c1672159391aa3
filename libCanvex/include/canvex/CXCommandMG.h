#pragma once
// The command table: every command plug-in of the command folder plus the
// command objects the host registers itself (the scanner import). Each
// command has an id, 50000 plus its position in the table, which is ordered
// by the bytes of the command names; ids shift when entries come or go, so
// menus are built after the host has added its commands.
//
// A plug-in command's name is its library's file name without extension. Its
// library is loaded once at Init to learn the display name and then again
// for every run: CreateCXCommand loads it and makes a new object,
// ReleaseCXCommand deletes the object through the library's own export and
// unloads it. Every failure path unloads what it loaded.
//
// Static members only. GUI thread only; no lock.
//
// Ownership: objects made from plug-ins belong to the manager until
// ReleaseCXCommand (or End, for those never released); host objects belong
// to the host and are never deleted here.

#include <map>
#include <memory>
#include <string>

class ICXCommand;

struct _CMD_DATA {
  std::string path;          // full library path; empty for a host command
  std::string display_name;  // UTF-8
  ICXCommand* pCommand = nullptr;  // the host's object; null for a plug-in
};

inline constexpr int CX_COMMAND_MIN_ID = 50000;

class CXCommandMG {
 public:
  CXCommandMG() = delete;

  static void SetStartDir(const char* dir);
  // Scans "<start>/<folder>/*.so" (folder as configured, either separator).
  static void Init(const char* folder);
  // Empties the table and releases every plug-in object still alive.
  static void End();

  // False, adding nothing, when the name is taken (by either kind).
  static bool AddExtrnCommandToTable(const char* name, ICXCommand* command);
  // Removes the entry of that name, of either kind.
  static bool RemoveExtrnCommandToTable(const char* name);

  // 50000 + position of the exact name; -1 when none.
  static int GetCommandID(const char* name);
  static int GetMinID() { return CX_COMMAND_MIN_ID; }
  // One past the last id.
  static int GetMaxID();
  // Name buffers hold 256 bytes; names are cut to 255.
  static bool GetCommandName(int id, char* dst);
  static bool GetCommandName(int id, std::string& name);
  static bool GetDisplayName(const char* name, char* dst);
  static bool GetDisplayName(int id, char* dst);

  // The host object of the entry, or a new object from its plug-in; null
  // when the name or id is unknown or the plug-in fails (with an alert).
  static ICXCommand* CreateCXCommand(const char* name);
  static ICXCommand* CreateCXCommand(int id);
  // Releases an object this manager made and sets *pp to null; any other
  // pointer (a host object) is left alone.
  static void ReleaseCXCommand(ICXCommand** pp);

  // Plug-in objects made and not yet released.
  static std::size_t GetLiveCommandCount();

 private:
  static ICXCommand* CallDLL(const std::string& path);
  static ICXCommand* CreateFromEntry(const _CMD_DATA& data);
  static bool ReleaseWithLibrary(ICXCommand** pp, void* library);

  static std::string m_CXStartDir;
  static std::string m_CXCommandDir;
  static std::map<std::string, std::unique_ptr<_CMD_DATA>> m_CXCommand_Map;
  static std::map<ICXCommand*, void*> m_CreateCXCommand_Map;  // object -> library handle
};
