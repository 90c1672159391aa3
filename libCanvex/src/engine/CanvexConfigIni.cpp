#include "engine/CanvexConfigIni.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvex/InputReviseMG.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

namespace {

constexpr const char* kSection = "canvexus";

// Copies text into a configuration field, cut at a UTF-8 character boundary
// so the field always holds whole characters and its terminator.
void CopyField(char* field, const std::string& text) {
  const std::size_t n = platform::Utf8PrefixLength(text, CX_CONFIG_TEXT_SIZE - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The ini file keeps texts in cp932, as the original files did; a value that
// is already UTF-8 (hand-edited, or ASCII) is taken as it stands.
std::string FromIni(const std::string& raw) { return platform::StoredTextToUtf8(raw); }

// Back to cp932; a text that cp932 cannot hold is written as UTF-8 rather
// than with its characters replaced.
std::string ToIni(const char* utf8) {
  std::string out;
  return platform::Utf8ToCp932(utf8, out) ? out : std::string(utf8);
}

std::string Decimal(long long v) { return std::to_string(v); }

// A hand-edited value the settings dialog would not take: the log names the
// key and the value as the file holds it.
void LogRefused(const std::string& path, const platform::IniFileSnapshot& ini, const char* key,
                const std::string& default_text) {
  const std::string text = std::string("config ini: refused ") + key + "=" +
                           FromIni(ini.GetString(kSection, key, "")) + ", using the default " + default_text +
                           ": ";
  OutputError::PushLog(LOG_LEVEL_1, text.c_str(), path.c_str());
}

// A number read as the private-profile call reads it (leading digits); a
// missing key gives the default. A value without a single leading digit
// ("num_of_history=" of a file cut short, or a word) is no number at all:
// read as 0 it would leave a history limit of 0 or a black canvas window,
// so it gives nothing and the key keeps its default.
std::optional<int> ReadInt(const platform::IniFileSnapshot& ini, const char* key, int default_value) {
  const std::string raw = ini.GetString(kSection, key, Decimal(default_value));
  std::string_view s = raw;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  return ini.GetInt(kSection, key, default_value);
}

// A number kept only inside the dialog's range.
unsigned int ReadNumber(const std::string& path, const platform::IniFileSnapshot& ini, const char* key,
                        CanvexConfigRange range, unsigned int default_value) {
  const std::optional<int> v = ReadInt(ini, key, static_cast<int>(default_value));
  if (v && range.Contains(*v)) return static_cast<unsigned int>(*v);
  LogRefused(path, ini, key, Decimal(default_value));
  return default_value;
}

// The smoothing names the dialog offers are the only ones there are.
bool IsInputReviseName(const char* name) {
  for (const std::string& known : InputReviseMG::GetInputReviseNames()) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace

// Defaults of every key: the configuration after reading a missing file.
void CanvexConfigSetDefaults(CanvexConfig& cfg) {
  std::memset(&cfg, 0, sizeof cfg);
  std::strcpy(cfg.effect_xml, ".\\config\\effect.xml");
  std::strcpy(cfg.tool_xml, ".\\config\\tool.xml");
  std::strcpy(cfg.brush_xml, ".\\config\\brush.xml");
  std::strcpy(cfg.palette_xml, ".\\config\\palette.xml");
  std::strcpy(cfg.keymap_dat, ".\\config\\keymap.dat");
  std::strcpy(cfg.prm_reg_dat, ".\\config\\prm_reg.dat");
  cfg.num_of_history = 100;
  std::strcpy(cfg.input_revise, "G補正8");
  cfg.bg_color.value = 8355712;
  cfg.toolshift_time = 1000;
}

void CanvexConfigRead(const std::string& path, CanvexConfig& cfg) {
  CanvexConfig def;
  CanvexConfigSetDefaults(def);
  const platform::IniFileSnapshot ini(path);  // one read for every key
  auto text = [&](const char* key, char* field, const char* def_value) {
    // The default goes in as it stands, so a missing key needs no conversion.
    CopyField(field, FromIni(ini.GetString(kSection, key, def_value)));
  };
  text("effect_xml", cfg.effect_xml, def.effect_xml);
  text("tool_xml", cfg.tool_xml, def.tool_xml);
  text("brush_dir", cfg.brush_dir, def.brush_dir);
  text("brush_xml", cfg.brush_xml, def.brush_xml);
  text("palette_xml", cfg.palette_xml, def.palette_xml);
  text("keymap_dat", cfg.keymap_dat, def.keymap_dat);
  text("prm_reg_dat", cfg.prm_reg_dat, def.prm_reg_dat);
  cfg.num_of_history = ReadNumber(path, ini, "num_of_history", CX_NUM_OF_HISTORY_RANGE, def.num_of_history);
  text("input_revise", cfg.input_revise, def.input_revise);
  if (!IsInputReviseName(cfg.input_revise)) {
    LogRefused(path, ini, "input_revise", def.input_revise);
    CopyField(cfg.input_revise, def.input_revise);
  }
  cfg.toolshift_time = ReadNumber(path, ini, "toolshift_time", CX_TOOLSHIFT_TIME_RANGE, def.toolshift_time);
  // Every number is a colour (see CanvexConfig.h).
  if (const std::optional<int> bg = ReadInt(ini, "bg_color", static_cast<int>(def.bg_color.value))) {
    cfg.bg_color.value = static_cast<uint32_t>(*bg);
  } else {
    LogRefused(path, ini, "bg_color", Decimal(def.bg_color.value));
    cfg.bg_color = def.bg_color;
  }
}

bool CanvexConfigWrite(const std::string& path, const CanvexConfig& cfg) {
  const std::string dir = platform::SplitPath(path).dir;
  if (!dir.empty()) platform::CreateDirectories(dir);
  // Every value in one write: quitting rewrites the file once, not once a key.
  std::vector<std::pair<const char*, std::string>> values;
  auto put = [&](const char* key, std::string value) { values.emplace_back(key, std::move(value)); };
  put("effect_xml", ToIni(cfg.effect_xml));
  put("tool_xml", ToIni(cfg.tool_xml));
  put("brush_dir", ToIni(cfg.brush_dir));
  put("brush_xml", ToIni(cfg.brush_xml));
  put("palette_xml", ToIni(cfg.palette_xml));
  put("keymap_dat", ToIni(cfg.keymap_dat));
  put("prm_reg_dat", ToIni(cfg.prm_reg_dat));
  put("num_of_history", Decimal(static_cast<int>(cfg.num_of_history)));
  put("input_revise", ToIni(cfg.input_revise));
  put("toolshift_time", Decimal(static_cast<int>(cfg.toolshift_time)));
  put("bg_color", Decimal(static_cast<int32_t>(cfg.bg_color.value)));
  std::vector<platform::IniEntry> entries;
  for (const auto& [key, value] : values) entries.push_back({key, value});
  return platform::WriteIniStrings(path, kSection, entries);
}
