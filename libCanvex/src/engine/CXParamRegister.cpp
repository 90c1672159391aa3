#include "canvex/CXParamRegister.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileIO.h"
#include "canvex/OutputError.h"
#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"

void CXParamRegister::SetCXParamRegisterDat(const char* file_name) {
  m_ParamRegisterDat = file_name ? file_name : "";
}

void CXParamRegister::SetStartDir(const char* dir) { m_StartDir = dir ? dir : ""; }

std::string CXParamRegister::GetFilePath() const {
  return cx::config_file::JoinStartDir(m_StartDir, m_ParamRegisterDat);
}

void CXParamRegister::Init() {
  m_IsDamaged = false;
  m_IsChanged = false;
  m_KeepFile = false;
  m_ParamMap.clear();
  const std::string path = GetFilePath();
  FILE* fp = platform::OpenFileForReading(path);
  if (fp == nullptr) {
    OutputError::PushLog(LOG_LEVEL_1, "can't open param register dat file");
    return;
  }
  m_IsDamaged = !ReadFile(fp);
  std::fclose(fp);
  if (!m_IsDamaged) return;

  // The damaged file is kept as "<file>.bak". The shipped register takes its
  // place when there is one; otherwise what could be read stays in the store.
  const auto damaged = cx::config_file::ReplaceDamaged(path, m_ShippedFile, "param register dat file");
  if (damaged != cx::config_file::Damaged::kReplaced) {
    // Without a backup the user was told the file stays as it is.
    m_KeepFile = damaged == cx::config_file::Damaged::kUntouched;
    return;
  }
  m_ParamMap.clear();
  fp = platform::OpenFileForReading(path);
  if (fp == nullptr) return;
  m_IsDamaged = !ReadFile(fp);
  std::fclose(fp);
}

bool CXParamRegister::ReadFile(FILE* fp) {
  // Everything read before a short read stays in the store.
  try {
    const int32_t module_count = ReadInt32(fp);
    if (module_count < 0) {
      OutputError::PushLog(LOG_LEVEL_1, "invalid format param register dat file");
      return false;
    }
    for (int32_t m = 0; m < module_count; ++m) {
      // A module name seen twice keeps its first block; the later block is
      // still read through, into a table that is dropped.
      auto [it, inserted] = m_ParamMap.try_emplace(ReadString16(fp));
      ParamTable dropped;
      ParamTable& table = inserted ? it->second : dropped;
      const int32_t entry_count = ReadInt32(fp);
      if (entry_count < 0) {
        OutputError::PushLog(LOG_LEVEL_1, "invalid format param register dat file");
        return false;
      }
      for (int32_t e = 0; e < entry_count; ++e) {
        std::string key = ReadString16(fp);
        std::string value = ReadString16(fp);
        table.emplace(std::move(key), std::move(value));
      }
    }
  } catch (const CXFileIOException& e) {
    OutputError::PushLog(LOG_LEVEL_2, "read param register file exception: ", e.what());
    return false;
  }
  return true;
}

bool CXParamRegister::End() {
  // A damaged file that nobody added to is left as it is: rewriting it would
  // only drop the part that could not be read.
  if (m_IsDamaged && !m_IsChanged) return true;
  const std::string path = GetFilePath();
  if (m_KeepFile) {
    // The parameters of this run are lost: reported, not written over the file.
    OutputError::PushLog(LOG_LEVEL_2, "param register dat file left as it was (damaged, without a backup): ",
                         path.c_str());
    return false;
  }
  cx::config_file::MakeParentDir(path);
  CXAtomicFile out(path);
  FILE* fp = out.Open();
  if (fp == nullptr) {
    OutputError::PushLog(LOG_LEVEL_1, "can't open param register dat file");
    return false;
  }
  try {
    WriteInt32(fp, static_cast<int32_t>(m_ParamMap.size()));
    for (const auto& [module_name, table] : m_ParamMap) {
      WriteString16(fp, module_name);
      WriteInt32(fp, static_cast<int32_t>(table.size()));
      for (const auto& [key, value] : table) {
        WriteString16(fp, key);
        WriteString16(fp, value);
      }
    }
  } catch (const std::exception& e) {
    out.Abort();
    OutputError::PushLog(LOG_LEVEL_2, "write param register file exception: ", e.what());
    return false;
  }
  if (!out.Commit()) {
    OutputError::PushLog(LOG_LEVEL_2, "write param register file exception: ", "fwrite");
    return false;
  }
  m_IsDamaged = false;
  m_IsChanged = false;
  return true;
}

bool CXParamRegister::ReadParam(const char* module_name, const char* key, std::string& value) const {
  if (module_name == nullptr || key == nullptr) return false;
  const auto m = m_ParamMap.find(module_name);
  if (m == m_ParamMap.end()) return false;
  const auto k = m->second.find(key);
  if (k == m->second.end()) return false;
  value = k->second;
  return true;
}

bool CXParamRegister::ReadParam(const char* module_name, const char* key, char* buf,
                                std::size_t buf_size) const {
  std::string value;
  if (buf == nullptr || !ReadParam(module_name, key, value) || value.size() >= buf_size) return false;
  std::memcpy(buf, value.c_str(), value.size() + 1);
  return true;
}

bool CXParamRegister::WriteParam(const char* module_name, const char* key, const char* value) {
  if (module_name == nullptr || key == nullptr || value == nullptr) return false;
  if (std::strlen(module_name) > kCXMaxString16 || std::strlen(key) > kCXMaxString16 ||
      std::strlen(value) > kCXMaxString16) {
    OutputError::PushLog(LOG_LEVEL_1, "param register string longer than 65535 bytes, not stored");
    return false;
  }
  m_ParamMap[module_name][key] = value;
  m_IsChanged = true;
  return true;
}
