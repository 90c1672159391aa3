/*
 * Writes the input as the list file, has one manager read it and write it back in End, then has a
 * second manager read the result. Both readings are copied into snapshots of palette names, node
 * names and colours, in order, which must be equal. A backup file is the sign that a reading
 * failed, so any old one is removed before each of the two.
 */
#include "PaletteListCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FuzzScratch.h"
#include "canvex/CXPaletteMG.h"

namespace {

using Snapshot = std::vector<std::pair<std::string, std::vector<std::pair<std::string, uint32_t>>>>;

Snapshot Take(const CXPaletteMG& mg) {
  Snapshot s;
  for (int i = 0; i < mg.GetPaletteSize(); ++i) {
    CXPalette_Ptr p = mg.GetPaletteAtIndex(i);
    s.emplace_back(p->GetName(), std::vector<std::pair<std::string, uint32_t>>{});
    for (int k = 0; k < p->GetPaletteSize(); ++k) {
      CXPaletteNode_Ptr n = p->GetColorAtIndex(k);
      s.back().second.emplace_back(n->name, n->color.value);
    }
  }
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "palette list check failed: %s\n", what);
  std::abort();
}

}  // namespace

void CheckPaletteListFile(const uint8_t* data, std::size_t size) {
  const std::string path = FuzzScratchDir() + "/palette.xml";
  const std::string backup = path + ".bak";
  std::error_code ec;
  std::filesystem::remove(backup, ec);
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    // The inner scope closes the stream, so the bytes are in the file before Init reads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << input;
  }

  CXPaletteMG first;
  first.Init(path.c_str());
  if (std::filesystem::exists(backup)) Require(ReadFile(backup) == input, "unreadable list kept unchanged");
  // Copied out before End, so the comparison below does not depend on what the first manager still
  // holds.
  const Snapshot read = Take(first);
  if (!read.empty()) Require(first.GetSelectPalette() == first.GetPaletteAtIndex(0), "first palette selected");
  first.End();

  // A backup left by the first reading would otherwise trip the check that the second made none.
  std::filesystem::remove(backup, ec);
  CXPaletteMG second;
  second.Init(path.c_str());
  Require(!std::filesystem::exists(backup), "written list reads back");
  Require(Take(second) == read, "palettes survive a write and a read");
  second.End();
  std::filesystem::remove(path, ec);
}
