// The facade's state: listeners, colours, open documents and the
// parameter-register access of plug-ins.
#include "canvex/Canvex.h"

#include <algorithm>

#include "canvex/CXCommandMG.h"
#include "canvex/ICXModule.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"

CanvexEventListener::~CanvexEventListener() = default;
// Empty bodies let a listener override just the events it needs.
void CanvexEventListener::OnChangeFGColor(TskPixel32) {}
void CanvexEventListener::OnChangeActiveFile(std::shared_ptr<ImgFile>, std::shared_ptr<ImgFile>) {}
void CanvexEventListener::OnAddImgFile(std::shared_ptr<ImgFile>) {}

void Canvex::AddEventListener(CanvexEventListener* listener) {
  OutputError::PushLog(LOG_LEVEL_0, "start Canvex::AddEventListener()");
  m_Listeners.Add(listener);
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::AddEventListener()");
}

void Canvex::DeleteEventListener(CanvexEventListener* listener) {
  m_Listeners.Remove(listener);
  OutputError::PushLog(LOG_LEVEL_0, "end Canvex::DeleteEventListener()");
}

// Notifies even when the colour is unchanged, unlike the two configuration setters below.
void Canvex::SetSelectFGColor(TskPixel32 color) {
  m_FGColor = color;
  m_Listeners.Notify([color](CanvexEventListener* l) { l->OnChangeFGColor(color); });
}

void Canvex::ExchangeColorFGForBG() {
  std::swap(m_FGColor, m_BGColor);
  // A copy, so a listener that sets another colour meanwhile does not alter what the remaining
  // ones receive. The new background colour is not announced.
  const TskPixel32 fg = m_FGColor;
  m_Listeners.Notify([fg](CanvexEventListener* l) { l->OnChangeFGColor(fg); });
}

void Canvex::SetNumOfHistory(unsigned int n) {
  if (n == m_Config.num_of_history) return;
  m_Config.num_of_history = n;
  // Open documents take the new limit at once; later ones get it from m_Config when they are
  // created or loaded.
  for (const auto& file : m_ImgFiles) file->SetNumOfHistory(n);
}

void Canvex::SetEditWndBGColor(TskPixel32 color) {
  if (color == m_Config.bg_color) return;
  m_Config.bg_color = color;
  for (const auto& file : m_ImgFiles) file->SetBGColor(color);
}

void Canvex::SetActiveFile(std::shared_ptr<ImgFile> file) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::SetActiveFile()");
  if (file == m_ActiveFile) return;
  // Holds the old document until the listeners have run, even if this was its last reference. A
  // null file is valid and means that no document is active, as when the active one is deleted.
  std::shared_ptr<ImgFile> previous = std::move(m_ActiveFile);
  m_ActiveFile = file;
  m_Listeners.Notify([&](CanvexEventListener* l) { l->OnChangeActiveFile(file, previous); });
}

void Canvex::AddImgFile(std::shared_ptr<ImgFile> file) {
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::AddImgFile()");
  // Listeners hear of the document before it is in m_ImgFiles, so one that walks the open files
  // does not find it yet. The move has to stay last, since the notification still uses the
  // pointer.
  m_Listeners.Notify([&](CanvexEventListener* l) { l->OnAddImgFile(file); });
  m_ImgFiles.push_back(std::move(file));
}

// Values are looked up by the module's own name plus the key, so modules that share a name share
// their parameters. A null module gives false and leaves the value as it was.
bool Canvex::ReadFromParamRegister(const ICXModule* module, const char* key, std::string& value) const {
  return module != nullptr && m_ParamRegister.ReadParam(module->GetName(), key, value);
}

bool Canvex::ReadFromParamRegister(const ICXModule* module, const char* key, char* buf,
                                   std::size_t size) const {
  return module != nullptr && m_ParamRegister.ReadParam(module->GetName(), key, buf, size);
}

bool Canvex::WriteToParamRegister(const ICXModule* module, const char* key, const char* value) {
  return module != nullptr && m_ParamRegister.WriteParam(module->GetName(), key, value);
}

std::vector<std::string> Canvex::GetBrushGroupNames() const {
  std::vector<std::string> names;
  // The brush manager fills the list passed to it, which starts empty on each call.
  m_BrushMG.SetBrushGroupComboBox(names);
  return names;
}

std::vector<std::string> Canvex::GetBrushTextureNames() const {
  std::vector<std::string> names;
  m_BrushMG.SetBrushTextureComboBox(names);
  return names;
}

// Command IDs come from static CXCommandMG calls, so they do not depend on the state of this
// object.
int Canvex::GetCommandID(const char* name) const { return CXCommandMG::GetCommandID(name); }
int Canvex::GetMinCommandID() const { return CXCommandMG::GetMinID(); }
int Canvex::GetMaxCommandID() const { return CXCommandMG::GetMaxID(); }
