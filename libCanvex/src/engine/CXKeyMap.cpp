/*
 * Keeps two tables from key codes to names, one for shortcut commands and one for tool shifts, and
 * stores both in one binary file. Init loads the file or falls back on default bindings, edits
 * change the tables in memory, and End writes them back. m_IsChanged decides whether End has
 * anything to write, and m_KeepFile stops it from overwriting a damaged file that has no backup.
 * The file name and start directory must be set before Init, which also drops bindings added
 * earlier.
 */
#include "canvex/CXKeyMap.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileIO.h"
#include "canvex/OutputError.h"
#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"

namespace {

// End writes this number and ReadFile accepts no other. Raising it makes Init treat existing files
// as damaged unless ReadFile also learns to read the old layout.
constexpr int kKeyMapVersion = 2;

// A key that is already bound keeps its name and the result is still true, so rebinding a key
// means deleting it first. A null name is stored as an empty one. The length is checked here so
// that a name too long for the file never reaches a table that End has to write.
bool AddBinding(CXKeyMap::KeyTable& table, uint32_t key, const char* name) {
  const std::size_t len = name ? std::strlen(name) : 0;
  if (len > kCXMaxString16) {
    OutputError::PushLog(LOG_LEVEL_1, "key map name longer than 65535 bytes, not bound");
    return false;
  }
  table.emplace(key, std::string(name ? name : "", len));
  return true;
}

// Removes one binding only: a name bound to two keys needs two calls.
void DeleteFirstByName(CXKeyMap::KeyTable& table, const char* name) {
  if (name == nullptr) return;
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->second == name) {
      // The erase invalidates the iterator, so the loop must not continue after it.
      table.erase(it);
      return;
    }
  }
}

// The buffer must also hold the terminator: "Backstep" has 8 bytes and needs a buf_size of at
// least 9. On failure buf is left untouched, and a name is never cut short.
bool CopyName(const CXKeyMap::KeyTable& table, uint32_t key, char* buf, std::size_t buf_size) {
  const auto it = table.find(key);
  if (it == table.end() || buf == nullptr || it->second.size() >= buf_size) return false;
  std::memcpy(buf, it->second.c_str(), it->second.size() + 1);
  return true;
}

// When the key is not bound, name keeps its old value.
bool FindName(const CXKeyMap::KeyTable& table, uint32_t key, std::string& name) {
  const auto it = table.find(key);
  if (it == table.end()) return false;
  name = it->second;
  return true;
}

// Several keys may carry the same name; the first match in table order is returned. CX_KEY_NONE
// stands for both a null name and one that is not bound.
uint32_t LowestKeyOf(const CXKeyMap::KeyTable& table, const char* name) {
  if (name == nullptr) return CX_KEY_NONE;
  for (const auto& [key, bound] : table) {
    if (bound == name) return key;
  }
  return CX_KEY_NONE;
}

// Reads count entries into table; a key code seen twice keeps its first name.
void ReadEntries(FILE* fp, int32_t count, CXKeyMap::KeyTable& table) {
  // count comes from the file and is not used to reserve memory. If it is far too large, the loop
  // ends with an exception at the first read past the end.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t key = static_cast<uint32_t>(ReadInt32(fp));
    table.emplace(key, ReadString16(fp));
  }
}

void WriteEntries(FILE* fp, const CXKeyMap::KeyTable& table) {
  for (const auto& [key, name] : table) {
    WriteInt32(fp, static_cast<int32_t>(key));
    WriteString16(fp, name);
  }
}

}  // namespace

void CXKeyMap::SetCXKeyMapDat(const char* file_name) { m_KeyMapDat = file_name ? file_name : ""; }

void CXKeyMap::SetStartDir(const char* dir) { m_StartDir = dir ? dir : ""; }

// Built anew on each call, so changing the name or directory between Init and End makes End save
// to a different file from the one that was loaded.
std::string CXKeyMap::GetFilePath() const {
  return cx::config_file::JoinStartDir(m_StartDir, m_KeyMapDat);
}

namespace {

// Reads the whole file at path into the key map; -1 when it cannot be
// opened, 0 when it is damaged, 1 when it was read.
template <class ReadFn>
int ReadKeyMapFile(const std::string& path, ReadFn&& read) {
  FILE* fp = platform::OpenFileForReading(path);
  if (fp == nullptr) return -1;
  const bool good = read(fp);
  std::fclose(fp);
  return good ? 1 : 0;
}

}  // namespace

void CXKeyMap::Init() {
  m_IsChanged = false;
  m_KeepFile = false;
  m_ShortCutMap.clear();
  m_ToolShiftMap.clear();
  const std::string path = GetFilePath();
  auto read = [this](FILE* fp) { return ReadFile(fp); };
  const int result = ReadKeyMapFile(path, read);
  if (result < 0) {
    OutputError::PushLog(LOG_LEVEL_0, "can't open keymap dat file. create default keymap");
    MakeDefaultKeyMap();
    // Makes End create the missing file even if the user edits nothing.
    m_IsChanged = true;
    return;
  }
  // m_IsChanged is still false here, so a file that was read well is not rewritten unless an edit
  // follows.
  if (result > 0) return;

  // Nothing of a damaged file is trusted: it is kept as "<file>.bak" and the
  // shipped key map takes its place; without one the user gets the default
  // bindings, written over the damaged file at End, so that the next start
  // does not find it damaged (and say so) again. A file that could not be
  // backed up is never written over.
  OutputError::PushLog(LOG_LEVEL_1, "invalid format keymap dat file");
  const auto damaged = cx::config_file::ReplaceDamaged(path, m_ShippedFile, "keymap dat file");
  if (damaged == cx::config_file::Damaged::kReplaced && ReadKeyMapFile(path, read) > 0) return;
  // Without a backup the user was told the file stays as it is.
  m_KeepFile = damaged == cx::config_file::Damaged::kUntouched;
  m_ShortCutMap.clear();
  m_ToolShiftMap.clear();
  MakeDefaultKeyMap();
  // This must come after MakeDefaultKeyMap, whose Add calls set m_IsChanged. When the file is to
  // be kept, the flag goes back to false and End succeeds quietly; a later edit sets it again, and
  // End then reports the loss.
  m_IsChanged = !m_KeepFile;
}

// Layout: a 16-bit version, both entry counts, then the shortcuts and the tool shifts, each entry
// a 32-bit key followed by its name.
bool CXKeyMap::ReadFile(FILE* fp) {
  // Reading goes into copies that replace the members only once both tables are complete, so a
  // failure halfway leaves the key map as it was.
  KeyTable shortcuts = m_ShortCutMap;
  KeyTable tool_shifts = m_ToolShiftMap;
  try {
    if (ReadUInt16(fp) != kKeyMapVersion) return false;
    const int32_t shortcut_count = ReadInt32(fp);
    const int32_t tool_shift_count = ReadInt32(fp);
    if (shortcut_count < 0 || tool_shift_count < 0) return false;
    ReadEntries(fp, shortcut_count, shortcuts);
    ReadEntries(fp, tool_shift_count, tool_shifts);
  } catch (const CXFileIOException& e) {
    OutputError::PushLog(LOG_LEVEL_1, "read keymap dat file exception: ", e.what());
    return false;
  }
  m_ShortCutMap = std::move(shortcuts);
  m_ToolShiftMap = std::move(tool_shifts);
  return true;
}

// Returns true without touching the disk when nothing changed. Each failure leaves m_IsChanged
// set, so the bindings stay pending and another call tries again.
bool CXKeyMap::End() {
  if (!m_IsChanged) return true;
  const std::string path = GetFilePath();
  if (m_KeepFile) {
    // The changes of this run are lost: reported, not written over the file.
    OutputError::PushLog(LOG_LEVEL_2, "keymap dat file left as it was (damaged, without a backup): ", path.c_str());
    return false;
  }
  cx::config_file::MakeParentDir(path);
  CXAtomicFile out(path);
  FILE* fp = out.Open();
  if (fp == nullptr) {
    OutputError::PushLog(LOG_LEVEL_1, "can't open keymap dat file");
    return false;
  }
  try {
    WriteInt16(fp, kKeyMapVersion);
    // ReadFile trusts these counts to separate the two tables, so they must match the entries
    // written below.
    WriteInt32(fp, static_cast<int32_t>(m_ShortCutMap.size()));
    WriteInt32(fp, static_cast<int32_t>(m_ToolShiftMap.size()));
    WriteEntries(fp, m_ShortCutMap);
    WriteEntries(fp, m_ToolShiftMap);
  } catch (const std::exception& e) {
    out.Abort();
    OutputError::PushLog(LOG_LEVEL_1, "write keymap dat file exception: ", e.what());
    return false;
  }
  if (!out.Commit()) {
    OutputError::PushLog(LOG_LEVEL_1, "can't write keymap dat file");
    return false;
  }
  m_IsChanged = false;
  return true;
}

bool CXKeyMap::AddShortCut(uint32_t key, const char* cmd_name) {
  if (!AddBinding(m_ShortCutMap, key, cmd_name)) return false;
  m_IsChanged = true;
  return true;
}

// Marks the map as changed even when the key was not bound, which costs no more than a rewrite at
// End.
void CXKeyMap::DeleteShortCut(uint32_t key) {
  m_ShortCutMap.erase(key);
  m_IsChanged = true;
}

void CXKeyMap::DeleteShortCut(const char* cmd_name) {
  DeleteFirstByName(m_ShortCutMap, cmd_name);
  m_IsChanged = true;
}

bool CXKeyMap::GetShortCutCmd(uint32_t key, std::string& cmd_name) const {
  return FindName(m_ShortCutMap, key, cmd_name);
}

bool CXKeyMap::GetShortCutCmd(uint32_t key, char* buf, std::size_t buf_size) const {
  return CopyName(m_ShortCutMap, key, buf, buf_size);
}

uint32_t CXKeyMap::GetShortCutKey(const char* cmd_name) const {
  return LowestKeyOf(m_ShortCutMap, cmd_name);
}

bool CXKeyMap::AddToolShift(uint32_t key, const char* tool_name) {
  if (!AddBinding(m_ToolShiftMap, key, tool_name)) return false;
  m_IsChanged = true;
  return true;
}

void CXKeyMap::DeleteToolShift(uint32_t key) {
  m_ToolShiftMap.erase(key);
  m_IsChanged = true;
}

void CXKeyMap::DeleteToolShift(const char* tool_name) {
  DeleteFirstByName(m_ToolShiftMap, tool_name);
  m_IsChanged = true;
}

bool CXKeyMap::GetToolShiftName(uint32_t key, std::string& tool_name) const {
  return FindName(m_ToolShiftMap, key, tool_name);
}

bool CXKeyMap::GetToolShiftName(uint32_t key, char* buf, std::size_t buf_size) const {
  return CopyName(m_ToolShiftMap, key, buf, buf_size);
}

uint32_t CXKeyMap::GetToolShiftKey(const char* tool_name) const {
  return LowestKeyOf(m_ToolShiftMap, tool_name);
}

// Adds to what is there and does not replace existing bindings, so Init empties both tables first.
// Modifier flags are ORed into the key, which makes CX_KEY_CTRL | 'z' a different entry from plain
// 'z'.
void CXKeyMap::MakeDefaultKeyMap() {
  AddShortCut('h', "Sidewend");
  AddShortCut('v', "Topwend");
  AddShortCut(CX_KEY_CTRL | 'z', "Backstep");
  AddShortCut(CX_KEY_CTRL | 'y', "Forestep");
  AddToolShift('b', "Inkstroke");
  AddToolShift(CX_KEY_ALT | 0x12, "Tintsip");
  AddToolShift(' ', "Glidepan");
}
