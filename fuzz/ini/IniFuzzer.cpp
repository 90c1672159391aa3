// Reads and rewrites arbitrary ini files: a write must keep every other
// value readable as before and make the written value readable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/AtomicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchDir() + "/fuzz.ini";
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!platform::AtomicFile::WriteWhole(path, text)) return 0;
  const std::string before = platform::GetIniString(path, "other", "k", "none");
  platform::GetIniInt(path, "s", "k", 7);
  if (!platform::WriteIniString(path, "s", "k", "value")) std::abort();
  if (platform::GetIniString(path, "s", "k", "") != "value") std::abort();
  if (platform::GetIniString(path, "other", "k", "none") != before) std::abort();
  return 0;
}
