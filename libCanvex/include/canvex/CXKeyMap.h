#pragma once
// The table of keyboard shortcuts (key code -> command name) and tool shifts
// (key code -> tool name), kept in the key map file between runs.
//
// A key code is the virtual key folded to lower case in the low byte plus the
// modifier bits CX_KEY_CTRL, CX_KEY_SHIFT and CX_KEY_ALT. A key code has at
// most one entry in each table; one name may be bound to several key codes.
//
// The facade owns one key map: it sets the start directory and file name,
// calls Init once at start-up and End once at shut-down. Between the two the
// settings dialog edits the tables and every key press looks them up. Used on
// the GUI thread only; there is no lock.
//
// A file that cannot be read whole (short, wrong version, hostile counts) is
// copied to "<file>.bak", logged as a WARNING, and the default bindings are
// used; it is rewritten at End only when the tables were changed since. End
// writes through a temporary file, so a failed write keeps the old file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

inline constexpr uint32_t CX_KEY_CTRL = 0x8000;
inline constexpr uint32_t CX_KEY_SHIFT = 0x4000;
inline constexpr uint32_t CX_KEY_ALT = 0x2000;
inline constexpr uint32_t CX_KEY_NONE = 0xFFFFFFFF;

class CXKeyMap {
 public:
  using KeyTable = std::map<uint32_t, std::string>;

  CXKeyMap() = default;
  CXKeyMap(const CXKeyMap&) = default;
  CXKeyMap& operator=(const CXKeyMap&) = default;

  void SetCXKeyMapDat(const char* file_name);
  void SetStartDir(const char* dir);
  // The key map file that ships with the program: it takes the place of a
  // damaged file (kept as "<file>.bak"). Empty: none.
  void SetShippedFile(const std::string& path) { m_ShippedFile = path; }

  // Reads the file into empty tables (the defaults when it is missing or
  // cannot be read).
  void Init();
  // Writes the file when the tables changed; false when that failed.
  bool End();

  // False (nothing stored, changed flag untouched) when the name is too long
  // for the file. An existing binding of the key code is kept; the changed
  // flag is set in both cases.
  bool AddShortCut(uint32_t key, const char* cmd_name);
  void DeleteShortCut(uint32_t key);
  // Removes the lowest key code bound to the name.
  void DeleteShortCut(const char* cmd_name);
  bool GetShortCutCmd(uint32_t key, std::string& cmd_name) const;
  // Copies the name with its terminator; false when unbound or when the
  // buffer cannot hold it (the buffer is then left untouched).
  bool GetShortCutCmd(uint32_t key, char* buf, std::size_t buf_size) const;
  // The lowest key code bound to the name, or CX_KEY_NONE.
  uint32_t GetShortCutKey(const char* cmd_name) const;

  bool AddToolShift(uint32_t key, const char* tool_name);
  void DeleteToolShift(uint32_t key);
  void DeleteToolShift(const char* tool_name);
  bool GetToolShiftName(uint32_t key, std::string& tool_name) const;
  bool GetToolShiftName(uint32_t key, char* buf, std::size_t buf_size) const;
  uint32_t GetToolShiftKey(const char* tool_name) const;

  const KeyTable& GetShortCutTable() const { return m_ShortCutMap; }
  const KeyTable& GetToolShiftTable() const { return m_ToolShiftMap; }
  bool IsChanged() const { return m_IsChanged; }
  // The joined path of the key map file.
  std::string GetFilePath() const;

 private:
  void MakeDefaultKeyMap();
  bool ReadFile(FILE* fp);

  bool m_IsChanged = false;
  std::string m_StartDir;
  std::string m_KeyMapDat;
  std::string m_ShippedFile;
  KeyTable m_ShortCutMap;
  KeyTable m_ToolShiftMap;
  // The file Init found damaged could not be kept as "<file>.bak": End
  // never writes over it.
  bool m_KeepFile = false;
};
