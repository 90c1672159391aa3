/*
 * Manages the list of palettes and which one is selected, from loading an XML list in Init to
 * writing it back in End. Init falls back to a shipped list or a single preset when the file can't
 * be used, and m_KeepListFile carries to End whether the file on disk must stay untouched. Colour
 * calls are passed to the selected palette. Changes to the list and the selection are made under
 * the palettes lock, while listeners are called outside it.
 */
#include "canvex/CXPaletteMG.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <tinyxml2.h>

#include "canvex/OutputError.h"
#include "canvex/ConfigFileUtil.h"
#include "palette/CXPaletteXmlVisitor.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kPresetPaletteName = "プリセット";

}  // namespace

void CXPaletteMG::Init(const char* path) {
  m_IsStarted = true;
  // Cleared at each start, so a damaged file met in an earlier run doesn't stop End from writing
  // this time.
  m_KeepListFile = false;
  // A manager started again starts from nothing: the selection of an earlier
  // run names a palette that is no longer listed.
  ResourceLock(PALETTE_MG_LOCK_PALETTES);
  m_Palettes.clear();
  m_SelectPalette.reset();
  ResourceUnlock(PALETTE_MG_LOCK_PALETTES);
  // Used as given, relative to the current directory; a path written for the
  // older program may use "\\" and cp932.
  m_Path = platform::ConfigPathToUtf8(path ? path : "");

  tinyxml2::XMLDocument doc;
  bool loaded = !m_Path.empty() && doc.LoadFile(m_Path.c_str()) == tinyxml2::XML_SUCCESS;
  if (!loaded && !m_Path.empty() && platform::PathExists(m_Path)) {
    // A list that does not parse is kept as "<list>.bak"; the shipped list
    // takes its place, or the preset, which End writes only over a list that
    // was backed up.
    switch (cx::config_file::ReplaceDamaged(m_Path, m_ShippedFile, "palette config xml")) {
      case cx::config_file::Damaged::kReplaced:
        // The file at m_Path is now the shipped one, so it is parsed afresh. If that fails too,
        // loaded stays false and the preset is made.
        loaded = doc.LoadFile(m_Path.c_str()) == tinyxml2::XML_SUCCESS;
        break;
      case cx::config_file::Damaged::kBackedUp:
        break;
      case cx::config_file::Damaged::kUntouched:
        // No backup exists, so writing the preset at End would destroy the user's damaged list.
        m_KeepListFile = true;
        break;
    }
  }
  if (!loaded) {
    OutputError::PushLog(LOG_LEVEL_0, "faild load palette config xml file");
    CXPalette_Ptr preset = CreateCXPalette();
    preset->SetName(kPresetPaletteName);
    // Nothing is selected after the reset above, so AddPalette also selects the preset.
    AddPalette(preset);
    return;
  }
  CXPaletteXmlVisitor visitor(this);
  doc.Accept(&visitor);
}

bool CXPaletteMG::End() {
  // Ending without a start, or a second time, writes nothing and counts as success; otherwise the
  // emptied list would overwrite the file.
  if (!m_IsStarted) return true;
  bool written = true;
  if (m_KeepListFile) {
    OutputError::PushLog(LOG_LEVEL_2, "palette config xml left as it was (damaged, without a backup): ", m_Path.c_str());
  } else if (!(written = WriteList())) {
    OutputError::PushLog(LOG_LEVEL_2, "パレット設定ファイルの書き込みに失敗しました");
  }
  ResourceLock(PALETTE_MG_LOCK_PALETTES);
  m_Palettes.clear();
  ResourceUnlock(PALETTE_MG_LOCK_PALETTES);
  m_IsStarted = false;
  return written;
}

void CXPaletteMG::AddPalette(CXPalette_Ptr palette) {
  if (!palette) return;
  ResourceLock(PALETTE_MG_LOCK_PALETTES);
  m_Palettes.push_back(palette);
  ResourceUnlock(PALETTE_MG_LOCK_PALETTES);
  // Listeners hear of the palette once it is in the list and before it may become the selection,
  // so OnChangeSelectPalette doesn't name a palette they haven't met.
  m_Listeners.Notify([&](CXPaletteMGEventListener* l) { l->OnAddPalette(palette); });
  if (!GetSelectPalette()) SetSelectPalette(palette);
}

void CXPaletteMG::DeletePalette(CXPalette_Ptr palette) {
  if (!palette) return;
  // Told before the removal, so a listener can still find the palette and its position in the
  // list.
  m_Listeners.Notify([&](CXPaletteMGEventListener* l) { l->OnDeletePalette(palette); });
  ResourceLock(PALETTE_MG_LOCK_PALETTES);
  auto it = std::find(m_Palettes.begin(), m_Palettes.end(), palette);
  if (it != m_Palettes.end()) m_Palettes.erase(it);
  ResourceUnlock(PALETTE_MG_LOCK_PALETTES);
}

void CXPaletteMG::SetSelectPalette(CXPalette_Ptr palette) {
  CXPalette_Ptr previous = GetSelectPalette();
  // Listeners are called before the member changes: inside the callback GetSelectPalette still
  // returns the previous palette, and the new one comes as the argument. CXPalette::SetSelectColor
  // works the other way round.
  m_Listeners.Notify([&](CXPaletteMGEventListener* l) { l->OnChangeSelectPalette(palette, previous); });
  ResourceLock(PALETTE_MG_LOCK_PALETTES);
  m_SelectPalette = palette;
  ResourceUnlock(PALETTE_MG_LOCK_PALETTES);
}

void CXPaletteMG::SetSelectPalette(int index) {
  CXPalette_Ptr palette = GetPaletteAtIndex(index);
  // An index outside the list leaves the selection as it is, whereas a null palette given to the
  // other overload clears it.
  if (palette) SetSelectPalette(palette);
}

CXPalette_Ptr CXPaletteMG::GetSelectPalette() const { return m_SelectPalette; }

int CXPaletteMG::GetPaletteSize() const { return static_cast<int>(m_Palettes.size()); }

CXPalette_Ptr CXPaletteMG::GetPaletteAtIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Palettes.size()) return nullptr;
  return m_Palettes[static_cast<std::size_t>(index)];
}

int CXPaletteMG::GetSelectPaletteSize() const {
  CXPalette_Ptr selected = GetSelectPalette();
  // -1 means no palette is selected, and 0 a selected palette without colours.
  return selected ? selected->GetPaletteSize() : -1;
}

void CXPaletteMG::AddColor(const char* name, TskPixel32 color) {
  if (CXPalette_Ptr selected = GetSelectPalette()) selected->AddColor(name, color);
}

bool CXPaletteMG::DeleteColor(int index) {
  CXPalette_Ptr selected = GetSelectPalette();
  return selected ? selected->DeleteColor(index) : false;
}

std::vector<std::string> CXPaletteMG::GetPaletteNames() const {
  std::vector<std::string> names;
  names.reserve(m_Palettes.size());
  for (const CXPalette_Ptr& p : m_Palettes) names.emplace_back(p->GetName());
  return names;
}

void CXPaletteMG::AddEventListener(CXPaletteMGEventListener* listener) { m_Listeners.Add(listener); }

void CXPaletteMG::DeleteEventListener(CXPaletteMGEventListener* listener) {
  m_Listeners.Remove(listener);
}

// Locks are paired by hand with ResourceUnlock using the same bits, so a return placed between the
// two would leave them held.
void CXPaletteMG::ResourceLock(unsigned bits) { m_Lock.Lock(bits); }

void CXPaletteMG::ResourceUnlock(unsigned bits) { m_Lock.Unlock(bits); }

bool CXPaletteMG::IsResourceLock(unsigned bits) const { return m_Lock.IsLocked(bits); }
