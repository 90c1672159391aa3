/*
 * Feeds arbitrary bytes to the key map and parameter register readers as their data files, and
 * aborts when a rule about the result fails. Each check writes the bytes to the scratch directory,
 * runs Init, and takes a ".bak" file beside the input as the sign that the reader found it
 * damaged. It then adds one entry, calls End, and compares the tables with those a second instance
 * reads back.
 */
#include "ConfigFileChecks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvex/CXKeyMap.h"
#include "FuzzScratch.h"
#include "canvex/CXParamRegister.h"

namespace {

// Aborts instead of returning an error, so a fuzzer sees the broken rule as a crash; unlike
// assert, it also works with NDEBUG defined.
void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "config file check failed: %s\n", what);
    std::abort();
  }
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteInput(const std::string& path, const uint8_t* data, std::size_t size) {
  std::error_code ec;
  // A backup left by an earlier input would make a good file look damaged.
  std::filesystem::remove(path + ".bak", ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

void CheckKeyMapFile(const uint8_t* data, std::size_t size) {
  const std::string& dir = FuzzScratchDir();
  const std::string path = dir + "/keymap.dat";
  WriteInput(path, data, size);

  CXKeyMap map;
  map.SetStartDir(dir.c_str());
  map.SetCXKeyMapDat("keymap.dat");
  map.Init();
  const std::vector<uint8_t> input(data, data + size);
  const bool damaged = std::filesystem::exists(path + ".bak");
  // A good file is left as it is; a damaged one, kept as the backup, gives
  // the default bindings, which End writes in its place.
  Require(map.IsChanged() == damaged, "only a damaged file leaves tables to write");
  map.End();
  if (damaged) {
    Require(ReadAll(path + ".bak") == input, "the backup holds the damaged file");
    Require(map.GetShortCutTable().size() == 4 && map.GetToolShiftTable().size() == 3,
            "a damaged file gives the default bindings");
    CXKeyMap written;
    written.SetStartDir(dir.c_str());
    written.SetCXKeyMapDat("keymap.dat");
    written.Init();
    Require(!written.IsChanged() && written.GetShortCutTable() == map.GetShortCutTable(),
            "the defaults written in place of a damaged file read back");
  } else {
    Require(ReadAll(path) == input, "End without a change keeps the file");
  }

  // What was read must survive a write and a re-read.
  map.AddShortCut(CX_KEY_CTRL | CX_KEY_SHIFT | 'q', "FuzzProbe");
  // The added shortcut gives this End something to write; an undamaged file would otherwise stay
  // as it was.
  map.End();
  CXKeyMap again;
  again.SetStartDir(dir.c_str());
  again.SetCXKeyMapDat("keymap.dat");
  again.Init();
  Require(again.GetShortCutTable() == map.GetShortCutTable(), "shortcuts survive a round trip");
  Require(again.GetToolShiftTable() == map.GetToolShiftTable(), "tool shifts survive a round trip");
}

void CheckParamRegisterFile(const uint8_t* data, std::size_t size) {
  const std::string& dir = FuzzScratchDir();
  const std::string path = dir + "/prm_reg.dat";
  WriteInput(path, data, size);

  CXParamRegister reg;
  reg.SetStartDir(dir.c_str());
  reg.SetCXParamRegisterDat("prm_reg.dat");
  reg.Init();
  const bool damaged = std::filesystem::exists(path + ".bak");
  // Unlike the key map, the register leaves the damaged bytes in place when End has no change to
  // write, so file and backup both equal the input.
  if (damaged) {
    reg.End();
    Require(ReadAll(path) == std::vector<uint8_t>(data, data + size), "a damaged file is kept when unchanged");
    Require(ReadAll(path + ".bak") == ReadAll(path), "the backup holds the damaged file");
  }

  // This must follow the checks above, which need a register without changes.
  reg.WriteParam("fuzz", "probe", "1");
  reg.End();
  CXParamRegister again;
  again.SetStartDir(dir.c_str());
  again.SetCXParamRegisterDat("prm_reg.dat");
  again.Init();
  Require(again.GetModuleMap() == reg.GetModuleMap(), "the store survives a round trip");
}
