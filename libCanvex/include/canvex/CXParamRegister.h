#pragma once
// String parameters kept between runs: for each module name a table of keys
// and values. The facade stores its own settings under "canvex"; plug-ins
// store theirs under their module name through the facade.
//
// The facade sets the start directory and file name, calls Init once at
// start-up and End once at shut-down; nothing is written in between. Used on
// the GUI thread only; there is no lock.
//
// Names, keys and values are byte strings ordered by unsigned byte comparison
// (a prefix before the longer string); each is at most 65535 bytes, the most
// the file's length field holds. A longer one is refused by WriteParam.
//
// A file that ends early or holds a negative count keeps what was read before
// the damage, is copied to "<file>.bak" and logged; End then rewrites it only
// when a parameter was written during the run. End writes through a temporary
// file, so a failed write keeps the old file.

#include <cstddef>
#include <map>
#include <string>

class CXParamRegister {
 public:
  using ParamTable = std::map<std::string, std::string>;
  using ModuleMap = std::map<std::string, ParamTable>;

  CXParamRegister() = default;
  CXParamRegister(const CXParamRegister&) = default;
  CXParamRegister& operator=(const CXParamRegister&) = default;

  void SetCXParamRegisterDat(const char* file_name);
  void SetStartDir(const char* dir);
  // The parameter register file that ships with the program: it takes the
  // place of a damaged file (kept as "<file>.bak"). Empty: none.
  void SetShippedFile(const std::string& path) { m_ShippedFile = path; }

  // Reads the file into an empty store.
  void Init();
  // Writes the file; false when that failed.
  bool End();

  // True and the value when the module has the key; false and the value
  // untouched otherwise.
  bool ReadParam(const char* module_name, const char* key, std::string& value) const;
  // As above into a buffer; also false (buffer untouched) when the value and
  // its terminator do not fit.
  bool ReadParam(const char* module_name, const char* key, char* buf, std::size_t buf_size) const;
  // Stores the value, replacing an old one; false (nothing stored) when a
  // string is longer than the file can hold.
  bool WriteParam(const char* module_name, const char* key, const char* value);

  const ModuleMap& GetModuleMap() const { return m_ParamMap; }
  std::string GetFilePath() const;

 private:
  bool ReadFile(FILE* fp);

  std::string m_StartDir;
  std::string m_ParamRegisterDat;
  std::string m_ShippedFile;
  ModuleMap m_ParamMap;
  bool m_IsDamaged = false;  // the file read by Init was not whole
  bool m_IsChanged = false;  // WriteParam was called since Init
  bool m_KeepFile = false;   // damaged and not kept as "<file>.bak": never written over
};
