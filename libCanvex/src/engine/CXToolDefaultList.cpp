// The built-in tool list, written when the list file is missing, with
// "\r\n" line ends. Nudgeplane, Ovalpick, Rubpick, Inkstroke and Glidepan ship
// with the program; the other tools load where they are installed.
#include <string>

#include "canvex/CXToolMG.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"
#include "canvex/CXAtomicFile.h"

namespace {

struct DefaultGroup {
  const char* name;
  std::initializer_list<const char*> tools;
};

const DefaultGroup kDefaultGroups[] = {
    {"nudgeplane", {"Nudgeplane"}},
    {"ImageSlecter", {"Boxpick", "Ovalpick", "Quillpick", "Rubpick", "Facetpick", "Ropepick"}},
    {"brush", {"Inkstroke", "Leadstroke", "Washstroke"}},
    {"rubout", {"Rubout"}},
    {"spoit", {"Tintsip"}},
    {"display", {"Glidepan", "Spindial"}},
};

std::string DefaultToolListText() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxtool>\r\n";
  bool first = true;
  for (const DefaultGroup& g : kDefaultGroups) {
    if (!first) text += "\r\n";
    first = false;
    text += std::string("  <tool_group name=\"") + g.name + "\">\r\n";
    for (const char* tool : g.tools) {
      text += std::string("    <tool path=\"./data/tool_dll/") + tool + ".so\" />\r\n";
    }
    text += "  </tool_group>\r\n";
  }
  text += "</cxtool>\r\n";
  return text;
}

}  // namespace

bool CXToolMG::MakeDefaultToolXmlFile(const std::string& path) {
  if (CXAtomicFile::WriteWhole(path, DefaultToolListText())) return true;
  OutputError::Alert("ツール設定ファイルの書き込みに失敗しました");
  return false;
}
