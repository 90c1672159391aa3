// The built-in effect list, written when the list file is missing: UTF-8
// with "\r\n" line ends. Only fx_softhaze ships with the program; the other
// libraries load where they are installed.
#include <string>

#include "canvex/EffectMG.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"
#include "canvex/CXAtomicFile.h"

namespace {

struct DefaultGroup {
  const char* name;
  std::initializer_list<const char*> libraries;
};

const DefaultGroup kDefaultGroups[] = {
    {"2値化", {"fx_twotone"}},
    {"色調補正", {"fx_umber", "fx_vividness"}},
    {"画像効果", {"fx_negate", "fx_dreamglow", "fx_scatter", "fx_tapewarp"}},
    {"エッジ抽出", {"fx_rimgrad", "fx_rimcurve"}},
    {"ぼかし", {"fx_softhaze", "fx_despeck", "fx_edgekeep", "fx_streak"}},
    {"画像補正", {"fx_mend"}},
};

std::string DefaultEffectListText() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxeffect>\r\n";
  bool first = true;
  for (const DefaultGroup& g : kDefaultGroups) {
    if (!first) text += "\r\n";
    first = false;
    text += std::string("  <effect_group name=\"") + g.name + "\">\r\n";
    for (const char* lib : g.libraries) {
      text += std::string("    <effect path=\"./data/effect_dll/") + lib + ".so\" />\r\n";
    }
    text += "  </effect_group>\r\n";
  }
  text += "</cxeffect>\r\n";
  return text;
}

}  // namespace

bool EffectMG::MakeDefaultEffectXmlFile(const std::string& path) {
  if (CXAtomicFile::WriteWhole(path, DefaultEffectListText())) return true;
  OutputError::Alert("エフェクト設定ファイルの書き込みに失敗しました", path.c_str());
  return false;
}
