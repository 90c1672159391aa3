// Start-up and shut-down of the engine in their fixed order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canvex/Canvex.h"
#include "canvex/CXCommandMG.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ICXTool.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "engine/CanvexConfigIni.h"
#include "engine/ConfigFileUtil.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kModule = "canvex";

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
  m_StartDir = dir ? dir : "";
  CXCommandMG::SetStartDir(m_StartDir.c_str());
  ImgFileIOMG::SetStartDir(m_StartDir.c_str());
  m_EffectMG.SetStartDir(m_StartDir.c_str());
  m_ToolMG.SetStartDir(m_StartDir.c_str());
  m_BrushMG.SetStartDir(m_StartDir.c_str());
  m_KeyMap.SetStartDir(m_StartDir.c_str());
  m_ParamRegister.SetStartDir(m_StartDir.c_str());
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::SetStartDirectory()");
}

std::string Canvex::ResolvePath(const char* configured) const {
  // An empty setting stays empty: resolved, it would name the start
  // directory itself, which a manager might take for its (unreadable) file.
  if (configured == nullptr || *configured == '\0') return std::string();
  return platform::JoinPath(m_StartDir, platform::ConfigPathToUtf8(configured ? configured : ""));
}

bool Canvex::Init(const char* ini_path, const char* program_path, const char* log_dir) {
  if (m_IsInited) return true;
  m_IniPath = ini_path ? ini_path : "";
  // Without a start directory the program's own folder is the base: plug-ins
  // and configuration never come from the current directory.
  if (m_StartDir.empty()) {
    std::string dir = platform::SplitPath(program_path ? program_path : "").dir;
    if (dir.empty()) dir = platform::SplitPath(platform::GetProgramPath()).dir;
    SetStartDirectory(dir.c_str());
  }

  if (!OutputError::m_IsInited) {
    OutputError::Init(program_path, ResolvePath(log_dir).c_str(), LOG_LEVEL_0);
  }
  OutputError::PushLog(LOG_LEVEL_0, "start Canvex::Init()");

  if (!__builtin_cpu_supports("sse2")) {
    OutputError::PushLog(LOG_LEVEL_2, "this cpu doesn't support SSE2");
    OutputError::Alert("SSE2対応のCPUではありません");
    return false;
  }
  m_IsInited = true;

  if (!m_IniPath.empty()) {
    CanvexConfigRead(ResolvePath(m_IniPath.c_str()), m_Config);
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "not load config ini file");
  }

  m_InputReviseMG.SelectInputRevise(m_Config.input_revise);
  StartManagers();
  RestoreSelection();
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::Init()");
  return true;
}

void Canvex::StartManagers() {
  // The managers write their files into these folders (some at start-up, the
  // rest at shut-down); a missing config folder is made once, here.
  for (const char* file : {m_Config.effect_xml, m_Config.tool_xml, m_Config.brush_xml,
                           m_Config.palette_xml, m_Config.keymap_dat, m_Config.prm_reg_dat}) {
    const std::string path = ResolvePath(file);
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
  m_BrushMG.Init(ResolvePath(m_Config.brush_xml).c_str());

  LogStep("Canvex::Init: ", "CXPaletteMG");
  m_PaletteMG.Init(ResolvePath(m_Config.palette_xml).c_str());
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
  if (!m_IniPath.empty()) {
    if (!CanvexConfigWrite(ResolvePath(m_IniPath.c_str()), m_Config)) {
      OutputError::PushLog(LOG_LEVEL_1, "can't write config ini file");
    }
  }
  // The list lets go of the documents; the active pointer keeps its own.
  m_ImgFiles.clear();

  EndManagers();
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::End()");
  OutputError::End();
}

void Canvex::EndManagers() {
  LogStep("Canvex::End: ", "CXPaletteMG");
  m_PaletteMG.End();

  LogStep("Canvex::End: ", "CXBrushMG");
  m_BrushMG.End();

  LogStep("Canvex::End: ", "CXToolMG");
  m_ToolMG.End();

  LogStep("Canvex::End: ", "EffectMG");
  m_EffectMG.End();

  LogStep("Canvex::End: ", "CXParamRegister");
  m_ParamRegister.End();

  LogStep("Canvex::End: ", "CXKeyMap");
  m_KeyMap.End();

  LogStep("Canvex::End: ", "ImgFileIOMG");
  ImgFileIOMG::End();

  LogStep("Canvex::End: ", "CXCommandMG");
  CXCommandMG::End();

  LogStep("Canvex::End: ", "LayerSynthesizerMG");
  LayerSynthesizerMG::End();
}
