// Start-up and shut-down of the engine in their fixed order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "canvex/Canvex.h"
#include "canvex/CXAtomicFile.h"
#include "canvex/CXCommandMG.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ICXTool.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "engine/CanvexConfigIni.h"
#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace {

constexpr const char* kModule = "canvex";
// The brush manager's texture folder, below the data folder.
constexpr const char* kTextureFolder = "brush_texture";

// One INFO record per manager step, so the order can be followed in the log.
void LogStep(const char* phase, const char* manager) {
  std::string text = phase;
  text += manager;
  OutputError::PushLog(LOG_LEVEL_0, text.c_str());
}

std::string SignedDecimal(TskPixel32 c) { return std::to_string(static_cast<int32_t>(c.value)); }

TskPixel32 ParseColor(const std::string& text) {
  TskPixel32 c;
  c.value = static_cast<uint32_t>(std::atol(text.c_str()));
  return c;
}

}  // namespace

Canvex::Canvex() {
  m_FGColor.value = 0xFF000000;
  m_BGColor.value = 0xFFFFFFFF;
  std::memset(&m_Config, 0, sizeof m_Config);
  m_Config.bg_color.value = 0xFF000000;
}

Canvex::~Canvex() {
  if (m_IsInited) End();
}

void Canvex::SetStartDirectory(const char* dir) {
  OutputError::PushLog(LOG_LEVEL_0, "start Canvex::SetStartDirectory()");
  SetFolders(CXFolders::Single(dir ? dir : ""));
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::SetStartDirectory()");
}

void Canvex::SetFolders(const CXFolders& folders) {
  m_Folders = folders;
  // Plug-ins load from the program's folder only; what the managers read and
  // write is the user's.
  CXCommandMG::SetStartDir(m_Folders.program.c_str());
  ImgFileIOMG::SetStartDir(m_Folders.program.c_str());
  m_EffectMG.SetStartDir(m_Folders.config.c_str());
  m_EffectMG.SetProgramDir(m_Folders.program.c_str());
  m_ToolMG.SetStartDir(m_Folders.config.c_str());
  m_ToolMG.SetProgramDir(m_Folders.program.c_str());
  m_BrushMG.SetStartDir(m_Folders.data.c_str());
  m_BrushMG.SetProgramDir(m_Folders.program.c_str());
  m_KeyMap.SetStartDir(m_Folders.config.c_str());
  m_ParamRegister.SetStartDir(m_Folders.config.c_str());
}

std::string Canvex::ResolvePath(const std::string& folder, const char* configured) const {
  // An empty setting stays empty: resolved, it would name the folder itself,
  // which a manager might take for its (unreadable) file.
  if (configured == nullptr || *configured == '\0') return std::string();
  return platform::JoinPath(folder, platform::ConfigPathToUtf8(configured));
}

std::string Canvex::ShippedPath(const std::string& user_folder, const char* configured) const {
  if (configured == nullptr || *configured == '\0' || m_Folders.program.empty() ||
      m_Folders.program == user_folder) {
    return std::string();
  }
  const std::string relative = platform::ConfigPathToUtf8(configured);
  if (relative.front() == '/') return std::string();  // the user's own choice of file
  return platform::JoinPath(m_Folders.program, relative);
}

void Canvex::SeedUserFiles() {
  using cx::config_file::SeedFile;
  for (const char* file : {m_Config.keymap_dat, m_Config.prm_reg_dat, m_Config.tool_xml, m_Config.effect_xml}) {
    SeedFile(ShippedPath(m_Folders.config, file), ResolvePath(m_Folders.config, file));
  }
  for (const char* file : {m_Config.brush_xml, m_Config.palette_xml}) {
    SeedFile(ShippedPath(m_Folders.data, file), ResolvePath(m_Folders.data, file));
  }
  // The textures that ship, beside the user's own.
  const std::string shipped_textures = ShippedPath(m_Folders.data, kTextureFolder);
  if (!shipped_textures.empty()) {
    const std::string textures = ResolvePath(m_Folders.data, kTextureFolder);
    for (const std::string& name : platform::ListDirectory(shipped_textures, "*")) {
      SeedFile(platform::JoinPath(shipped_textures, name), platform::JoinPath(textures, name));
    }
  }
}

void Canvex::GiveManagersTheirFiles() {
  m_KeyMap.SetShippedFile(ShippedPath(m_Folders.config, m_Config.keymap_dat));
  m_ParamRegister.SetShippedFile(ShippedPath(m_Folders.config, m_Config.prm_reg_dat));
  m_ToolMG.SetShippedFile(ShippedPath(m_Folders.config, m_Config.tool_xml));
  m_EffectMG.SetShippedFile(ShippedPath(m_Folders.config, m_Config.effect_xml));
  m_BrushMG.SetShippedFile(ShippedPath(m_Folders.data, m_Config.brush_xml));
  m_PaletteMG.SetShippedFile(ShippedPath(m_Folders.data, m_Config.palette_xml));
}

bool Canvex::Init(const char* ini_path, const char* program_path, const char* log_dir) {
  if (m_IsInited) return true;
  m_IniPath = ini_path ? ini_path : "";
  // Without folders the program's own folder is the base: plug-ins and
  // configuration never come from the current directory.
  if (m_Folders.config.empty()) {
    std::string dir = platform::SplitPath(program_path ? program_path : "").dir;
    if (dir.empty()) dir = platform::SplitPath(platform::GetProgramPath()).dir;
    SetStartDirectory(dir.c_str());
  }
  for (const std::string* dir : {&m_Folders.config, &m_Folders.data, &m_Folders.state}) {
    if (!dir->empty()) platform::CreateDirectories(*dir);
  }

  if (!OutputError::m_IsInited) {
    OutputError::Init(program_path, ResolvePath(m_Folders.state, log_dir).c_str(), LOG_LEVEL_0);
  }
  OutputError::PushLog(LOG_LEVEL_0, "start Canvex::Init()");

  if (!__builtin_cpu_supports("sse2")) {
    OutputError::PushLog(LOG_LEVEL_2, "this cpu doesn't support SSE2");
    OutputError::Alert("SSE2対応のCPUではありません");
    return false;
  }
  m_IsInited = true;

  // Saves cut short by a crash or a kill leave their temporaries behind.
  for (const std::string* dir : {&m_Folders.config, &m_Folders.data, &m_Folders.state}) {
    if (dir->empty() || *dir == m_Folders.program) continue;
    if (int n = CXAtomicFile::RemoveStaleTemporaries(*dir)) {
      OutputError::PushLog(LOG_LEVEL_1, "removed unfinished temporary files: ", n);
    }
  }

  if (!m_IniPath.empty()) {
    ReadConfig();
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "not load config ini file");
  }
  SeedUserFiles();
  GiveManagersTheirFiles();

  m_InputReviseMG.SelectInputRevise(m_Config.input_revise);
  StartManagers();
  RestoreSelection();
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::Init()");
  return true;
}

void Canvex::ReadConfig() {
  const std::string ini = ResolvePath(m_Folders.config, m_IniPath.c_str());
  const std::string shipped = ShippedPath(m_Folders.config, m_IniPath.c_str());
  cx::config_file::SeedFile(shipped, ini);
  m_IniUntouchable = false;
  std::string data;
  // Random bytes would read as a file without keys and be written over at
  // shut-down: the user's file is kept as "<file>.bak" instead.
  if (platform::FileExists(ini) && platform::ReadWholeFile(ini, data) && !platform::IsIniText(data)) {
    OutputError::PushLog(LOG_LEVEL_2, "config ini file is no ini text: ", ini.c_str());
    const auto damaged = cx::config_file::ReplaceDamaged(ini, shipped, "config ini file");
    m_IniUntouchable = damaged == cx::config_file::Damaged::kUntouched;
    if (damaged == cx::config_file::Damaged::kBackedUp) {
      // Kept in the backup, and nothing ships to replace it: the
      // configuration is written afresh at shut-down rather than into the
      // damaged bytes.
      std::error_code ec;
      std::filesystem::remove(ini, ec);
    }
  }
  CanvexConfigRead(ini, m_Config);
}

void Canvex::StartManagers() {
  // The managers write their files into these folders (some at start-up, the
  // rest at shut-down); a missing config folder is made once, here.
  for (const char* file : {m_Config.effect_xml, m_Config.tool_xml, m_Config.keymap_dat, m_Config.prm_reg_dat}) {
    const std::string path = ResolvePath(m_Folders.config, file);
    if (!path.empty()) cx::config_file::MakeParentDir(path);
  }
  for (const char* file : {m_Config.brush_xml, m_Config.palette_xml}) {
    const std::string path = ResolvePath(m_Folders.data, file);
    if (!path.empty()) cx::config_file::MakeParentDir(path);
  }

  LogStep("Canvex::Init: ", "LayerSynthesizerMG");
  LayerSynthesizerMG::Init();

  LogStep("Canvex::Init: ", "CXCommandMG");
  CXCommandMG::Init(".\\data\\command_dll");

  LogStep("Canvex::Init: ", "ImgFileIOMG");
  ImgFileIOMG::Init(".\\data\\img_file_io_dll");

  LogStep("Canvex::Init: ", "CXKeyMap");
  m_KeyMap.SetCXKeyMapDat(m_Config.keymap_dat);
  m_KeyMap.Init();

  LogStep("Canvex::Init: ", "CXParamRegister");
  m_ParamRegister.SetCXParamRegisterDat(m_Config.prm_reg_dat);
  m_ParamRegister.Init();

  LogStep("Canvex::Init: ", "EffectMG");
  m_EffectMG.Init(m_Config.effect_xml);

  LogStep("Canvex::Init: ", "CXToolMG");
  m_ToolMG.Init(m_Config.tool_xml);
  m_ToolMG.SetCanvex(this);

  // The brush and palette lists are resolved here: their managers take the
  // path as given.
  LogStep("Canvex::Init: ", "CXBrushMG");
  m_BrushMG.Init(ResolvePath(m_Folders.data, m_Config.brush_xml).c_str());

  LogStep("Canvex::Init: ", "CXPaletteMG");
  m_PaletteMG.Init(ResolvePath(m_Folders.data, m_Config.palette_xml).c_str());
}

void Canvex::RestoreSelection() {
  std::string value;
  if (m_ParamRegister.ReadParam(kModule, "selected_tool", value)) {
    // A tool that is no longer listed selects nothing.
    if (ICXTool* tool = m_ToolMG.GetCXToolFromName(value.c_str())) m_ToolMG.SetSelectTool(tool);
  }
  // The background colour goes through the foreground slot and a swap, as
  // the user's own exchange does.
  if (m_ParamRegister.ReadParam(kModule, "selected_bg_color", value)) {
    SetSelectFGColor(ParseColor(value));
    ExchangeColorFGForBG();
  }
  if (m_ParamRegister.ReadParam(kModule, "selected_fg_color", value)) {
    SetSelectFGColor(ParseColor(value));
  }
}

void Canvex::StoreSelection() {
  m_ParamRegister.WriteParam(kModule, "selected_fg_color", SignedDecimal(m_FGColor).c_str());
  m_ParamRegister.WriteParam(kModule, "selected_bg_color", SignedDecimal(m_BGColor).c_str());
  if (ICXTool* tool = m_ToolMG.GetSelectTool()) {
    m_ParamRegister.WriteParam(kModule, "selected_tool", tool->GetName());
    m_ToolMG.SetSelectTool(nullptr);
  }
}

void Canvex::End() {
  if (!m_IsInited) return;
  OutputError::PushLog(LOG_LEVEL_0, "start Canvex::End()");
  m_IsInited = false;

  StoreSelection();
  EndCommand();
  m_UnsavedFiles.clear();
  if (!m_IniPath.empty() && !m_IniUntouchable) {
    const std::string ini = ResolvePath(m_Folders.config, m_IniPath.c_str());
    if (!CanvexConfigWrite(ini, m_Config)) {
      OutputError::PushLog(LOG_LEVEL_1, "can't write config ini file");
      m_UnsavedFiles.push_back(ini);
    }
  }
  // The list lets go of the documents; the active pointer keeps its own.
  m_ImgFiles.clear();

  EndManagers();
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::End()");
  OutputError::End();
}

void Canvex::EndManagers() {
  auto note = [this](bool written, const std::string& path) {
    if (!written) m_UnsavedFiles.push_back(path);
  };
  LogStep("Canvex::End: ", "CXPaletteMG");
  note(m_PaletteMG.End(), ResolvePath(m_Folders.data, m_Config.palette_xml));

  LogStep("Canvex::End: ", "CXBrushMG");
  note(m_BrushMG.End(), m_BrushMG.GetBrushListPath());

  LogStep("Canvex::End: ", "CXToolMG");
  m_ToolMG.End();

  LogStep("Canvex::End: ", "EffectMG");
  m_EffectMG.End();

  LogStep("Canvex::End: ", "CXParamRegister");
  note(m_ParamRegister.End(), m_ParamRegister.GetFilePath());

  LogStep("Canvex::End: ", "CXKeyMap");
  note(m_KeyMap.End(), m_KeyMap.GetFilePath());

  LogStep("Canvex::End: ", "ImgFileIOMG");
  ImgFileIOMG::End();

  LogStep("Canvex::End: ", "CXCommandMG");
  CXCommandMG::End();

  LogStep("Canvex::End: ", "LayerSynthesizerMG");
  LayerSynthesizerMG::End();
}
