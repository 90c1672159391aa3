/*
 * Holds the brush groups and the selected group, and carries them between runs through a brush
 * list file. SetStartDir has to come before Init, which builds its search folders from that
 * directory and fills the groups from the list, from a shipped list or from built-in presets.
 * Calls about single brushes go to the selected group and give a neutral result when there is
 * none. End stores unsaved pictures, then writes the list, unless m_KeepListFile says the file on
 * disk must stay. Listeners hear of groups added, deleted and selected.
 */
#include "canvex/CXBrushMG.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "brush/BrushListXml.h"
#include "canvex/CXBrushIO.h"
#include "canvex/CXEMBrush.h"
#include "canvex/OutputError.h"
#include "canvex/ConfigFileUtil.h"
#include "platform/FileSystem.h"

namespace {

// One row gives six preset brushes, one for each radius in kPresetRadii. The pattern must hold
// exactly one %d, which BuildPresetBrushes fills with the radius.
struct PresetFamily {
  const char* pattern;
  int min_radius, min_alpha, hardness;
};

constexpr PresetFamily kPresetFamilies[] = {
    {"ハード円ブラシ%d", 0, 100, 100},
    {"ソフト円ブラシ%d", 0, 100, 0},
    {"ハードエアーブラシ%d", 50, 0, 100},
    {"ソフトエアーブラシ%d", 50, 0, 0},
};
constexpr int kPresetRadii[] = {1, 3, 7, 15, 31, 62};

// A painter starts with a brush in hand: the first brush of the selected
// group, unless the list already chose one.
void SelectFirstBrushIfNone(CXBrushMG& mg) {
  // GetBrushSize is 0 without a selected group, so this does nothing on an empty manager.
  if (mg.GetSelectBrush() == nullptr && mg.GetBrushSize() > 0) mg.SetSelectBrush(0);
}

}  // namespace

// End returns at once if it has already run. A caller who needs to know whether the list was saved
// calls End before destruction, since the result is dropped here.
CXBrushMG::~CXBrushMG() { End(); }

void CXBrushMG::SetStartDir(const char* dir) {
  m_StartDir = dir ? dir : "";
  m_TextureMG.SetStartDir(m_StartDir.c_str());
}

// Reads the list at path and falls back to the presets when no usable list is found.
// m_KeepListFile is cleared first because it belongs to one run: set below, it stops End from
// writing over the file.
void CXBrushMG::Init(const char* path) {
  m_IsInited = true;
  m_KeepListFile = false;
  // A manager started again starts from nothing: the selection of an earlier
  // run names a group that is no longer listed.
  {
    CXBitLock::Scope lock(m_Lock, kGroupLockBit);
    m_BrushGroupVec.clear();
    m_SelectBrushGroup.reset();
  }
  if (!m_TextureMG.Open("brush_texture")) OutputError::PushLog(LOG_LEVEL_2, "can't open brush texture dir");

  m_BrushXmlPath = path ? path : "";
  // These two folders are handed to ReadBrushList here and to WriteBrushList in End. Both calls
  // need the same folders in the same order.
  const std::vector<std::string> folders = {m_StartDir, m_ProgramDir};
  std::vector<std::string> left_out;
  switch (cxbrush::ReadBrushList(m_BrushXmlPath, this, folders, &left_out)) {
    case cxbrush::BrushListRead::kLoaded:
      // The list did load, but some brushes were dropped from it. Writing it back at End would
      // lose them for good, so a backup is attempted now.
      if (!left_out.empty()) KeepListWithoutLeftOut(left_out);
      SelectFirstBrushIfNone(*this);
      return;
    case cxbrush::BrushListRead::kBroken:
      // The user's file is kept; the shipped list takes its place, or the
      // presets, which End writes over it only when the backup exists.
      switch (cx::config_file::ReplaceDamaged(m_BrushXmlPath, m_ShippedFile, "brush config xml")) {
        case cx::config_file::Damaged::kReplaced:
          // The path now holds the shipped list, so the same read is tried again. If that one does
          // not load either, control leaves both switches and the presets are built.
          if (cxbrush::ReadBrushList(m_BrushXmlPath, this, folders) == cxbrush::BrushListRead::kLoaded) return;
          break;
        // The damaged file has a copy, so m_KeepListFile stays false and End may write the presets
        // to the path.
        case cx::config_file::Damaged::kBackedUp:
          break;
        case cx::config_file::Damaged::kUntouched:
          // Neither a replacement nor a backup exists, so the presets serve this run only and End
          // leaves the file alone.
          m_KeepListFile = true;
          break;
      }
      break;
    // There is nothing to protect here: the presets are built, and End creates the list file from
    // them.
    case cxbrush::BrushListRead::kMissing:
      OutputError::PushLog(LOG_LEVEL_0, "don't exist brush config xml file");
      break;
  }
  BuildPresetBrushes();
  SelectFirstBrushIfNone(*this);
}

// Tells the user which brushes were left out and decides whether End may rewrite the list. With a
// backup the shorter list may be written; without one m_KeepListFile is set and End reports the
// list as not saved.
void CXBrushMG::KeepListWithoutLeftOut(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : "、") + n;
  // End writes the list without these brushes: the file as it stands is kept
  // first, so they can be had back once their pictures are there again.
  const std::string bak = cx::config_file::KeepBackup(m_BrushXmlPath);
  if (bak.empty()) {
    m_KeepListFile = true;
    OutputError::PushLog(LOG_LEVEL_2, "brush config xml could not be kept as a backup: ", m_BrushXmlPath.c_str());
    OutputError::Alert(("画像が読み込めないブラシがあります: " + list +
                        "\nブラシ一覧のバックアップが作れないため、ブラシ一覧は書き換えません。")
                           .c_str());
    return;
  }
  OutputError::PushLog(LOG_LEVEL_1, "brush config xml kept as ", bak.c_str());
  OutputError::Alert(("画像が読み込めないブラシを一覧から外しました: " + list + "\n元のブラシ一覧は " + bak +
                      " に残してあります。")
                         .c_str());
}

// Makes one group of 24 brushes, four families by six radii. The third radius of the first family,
// for example, gives "ハード円ブラシ7" with radius 7, min radius 0, min alpha 100 and hardness 100.
void CXBrushMG::BuildPresetBrushes() {
  auto group = CreateCXBrushGroup();
  group->SetName("プリセット");
  for (const PresetFamily& f : kPresetFamilies) {
    for (int r : kPresetRadii) {
      auto b = CreateCXEMBrush();
      char name[CXBrush::kNameSize];
      std::snprintf(name, sizeof name, f.pattern, r);
      b->SetName(name);
      b->SetOrgRadius(r);
      b->SetMinRadius(f.min_radius);
      b->SetMinAlpha(f.min_alpha);
      b->SetHardness(f.hardness);
      group->AddBrush(b);
    }
  }
  // The group is added once it is full, so listeners are told of a group that already has its
  // brushes. With no group selected yet, AddBrushGroup also selects it, which
  // SelectFirstBrushIfNone relies on.
  AddBrushGroup(group);
}

// Gives a file to each image brush that holds a picture but no path, since the list records only
// the path. A failed save does not stop the loop: the other pictures are still written, and the
// false result makes End keep the old list.
bool CXBrushMG::StorePicturesBesideList() {
  const platform::PathParts parts = platform::SplitPath(m_BrushXmlPath);
  // The counter runs on across all groups. For a list with the stem "brushes" the first name tried
  // is "brushes_img1.cxb"; if that exists, "brushes_img2.cxb" follows, so no existing picture is
  // overwritten.
  int next = 1;
  bool stored = true;
  for (const auto& g : m_BrushGroupVec) {
    for (int i = 0; i < g->GetBrushSize(); ++i) {
      auto img = std::dynamic_pointer_cast<CXImgBrush>(g->GetBrushAtIndex(i));
      if (!img || !img->GetBrushImgPath().empty() || !img->HasBrushImg()) continue;
      std::string file;
      do {
        file = parts.dir + parts.stem + "_img" + std::to_string(next++) + ".cxb";
      } while (platform::PathExists(file));
      // The path is set only after a successful save, so the list cannot name a picture that was
      // not written.
      if (CXBrushIO::SaveCXBrush(img, file.c_str()))
        img->SetBrushImgPath(file.c_str());
      else
        stored = false;
    }
  }
  return stored;
}

// Saves and empties the manager; true also when there was nothing to end. Pictures go first
// because storing them sets the paths that WriteBrushList then writes. The groups are cleared even
// when saving failed, so a second call cannot retry.
bool CXBrushMG::End() {
  if (!m_IsInited) return true;
  const std::string dir = platform::SplitPath(m_BrushXmlPath).dir;
  if (!dir.empty()) platform::CreateDirectories(dir);
  bool written = true;
  if (!StorePicturesBesideList()) {
    // The list would name no picture for these brushes and they would be gone
    // at the next start: the previous list stays, and the caller hears it was
    // not saved.
    OutputError::PushLog(LOG_LEVEL_2, "brush config xml left as it was (a brush picture could not be written): ",
                         m_BrushXmlPath.c_str());
    written = false;
  } else if (m_KeepListFile) {
    // The brush changes of this run are lost: reported, not written over the file.
    OutputError::PushLog(LOG_LEVEL_2, "brush config xml left as it was (no backup of it could be made): ",
                         m_BrushXmlPath.c_str());
    written = false;
  } else if (!cxbrush::WriteBrushList(m_BrushXmlPath, m_BrushGroupVec, {m_StartDir, m_ProgramDir})) {
    OutputError::Alert("ブラシ設定ファイルの書き込みに失敗しました");
    written = false;
  }
  {
    CXBitLock::Scope lock(m_Lock, kGroupLockBit);
    m_BrushGroupVec.clear();
  }
  m_IsInited = false;
  return written;
}

// Listeners are told after the lock scope has closed and before any change of selection, so they
// know the group by the time OnChangeSelectBrushGroup names it.
void CXBrushMG::AddBrushGroup(std::shared_ptr<CXBrushGroup> group) {
  if (!group) return;
  {
    CXBitLock::Scope lock(m_Lock, kGroupLockBit);
    m_BrushGroupVec.push_back(group);
  }
  m_Listeners.Notify([&](CXBrushMGEventListener* l) { l->OnAddBrushGroup(group); });
  if (!m_SelectBrushGroup) SetSelectBrushGroup(group);
}

// The order matters: listeners hear of the deletion while the group is still in the vector, then
// the selection moves away, and only then is the group erased. With A, B and C listed and B
// selected, A becomes selected; if B is the only group, the selection becomes null.
void CXBrushMG::DeleteBrushGroup(std::shared_ptr<CXBrushGroup> group) {
  if (!group) return;
  m_Listeners.Notify([&](CXBrushMGEventListener* l) { l->OnDeleteBrushGroup(group); });
  if (m_SelectBrushGroup == group) {
    std::shared_ptr<CXBrushGroup> other;
    for (const auto& g : m_BrushGroupVec) {
      if (g != group) {
        other = g;
        break;
      }
    }
    SetSelectBrushGroup(other);
  }
  CXBitLock::Scope lock(m_Lock, kGroupLockBit);
  for (auto it = m_BrushGroupVec.begin(); it != m_BrushGroupVec.end(); ++it) {
    if (*it == group) {
      m_BrushGroupVec.erase(it);
      break;
    }
  }
}

// The old and new group are exchanged under the lock, and listeners get both afterwards. Null is
// allowed and means no selection. Listeners are also called when the group is the one already
// selected.
void CXBrushMG::SetSelectBrushGroup(std::shared_ptr<CXBrushGroup> group) {
  std::shared_ptr<CXBrushGroup> old;
  {
    CXBitLock::Scope lock(m_Lock, kGroupLockBit);
    old = m_SelectBrushGroup;
    m_SelectBrushGroup = group;
  }
  m_Listeners.Notify([&](CXBrushMGEventListener* l) { l->OnChangeSelectBrushGroup(group, old); });
}

void CXBrushMG::SetSelectBrushGroup(int index) {
  // The index may come from a stored setting: one outside the vector is ignored.
  if (index < 0 || index >= GetBrushGroupSize()) return;
  SetSelectBrushGroup(m_BrushGroupVec[static_cast<size_t>(index)]);
}

std::shared_ptr<CXBrushGroup> CXBrushMG::GetSelectBrushGroup() const { return m_SelectBrushGroup; }

// Gives -1 both without a selection and when the selected group is not in the vector.
int CXBrushMG::GetSelectBrushGroupIndex() const {
  if (!m_SelectBrushGroup) return -1;
  for (size_t i = 0; i < m_BrushGroupVec.size(); ++i)
    if (m_BrushGroupVec[i] == m_SelectBrushGroup) return static_cast<int>(i);
  return -1;
}

int CXBrushMG::GetBrushGroupSize() const { return static_cast<int>(m_BrushGroupVec.size()); }

std::shared_ptr<CXBrushGroup> CXBrushMG::GetBrushGroupAtIndex(int index) const {
  if (index < 0 || index >= GetBrushGroupSize()) return nullptr;
  return m_BrushGroupVec[static_cast<size_t>(index)];
}

void CXBrushMG::SetSelectBrush(std::shared_ptr<CXBrush> brush) {
  if (m_SelectBrushGroup) m_SelectBrushGroup->SetSelectBrush(std::move(brush));
}

void CXBrushMG::SetSelectBrush(int index) {
  if (!m_SelectBrushGroup) return;
  // When the group has no brush to give for this index, the current brush stays selected.
  auto brush = m_SelectBrushGroup->GetBrushAtIndex(index);
  if (brush) m_SelectBrushGroup->SetSelectBrush(brush);
}

std::shared_ptr<CXBrush> CXBrushMG::GetSelectBrush() const {
  return m_SelectBrushGroup ? m_SelectBrushGroup->GetSelectBrush() : nullptr;
}

int CXBrushMG::GetSelectBrushIndex() const {
  return m_SelectBrushGroup ? m_SelectBrushGroup->GetSelectBrushIndex() : -1;
}

int CXBrushMG::GetBrushSize() const { return m_SelectBrushGroup ? m_SelectBrushGroup->GetBrushSize() : 0; }

std::shared_ptr<CXBrush> CXBrushMG::GetBrushAtIndex(int index) const {
  return m_SelectBrushGroup ? m_SelectBrushGroup->GetBrushAtIndex(index) : nullptr;
}

int CXBrushMG::GetBrushIndex(const std::shared_ptr<CXBrush>& brush) const {
  return m_SelectBrushGroup ? m_SelectBrushGroup->GetBrushIndex(brush) : -1;
}

void CXBrushMG::AddBrush(std::shared_ptr<CXBrush> brush) {
  if (m_SelectBrushGroup) m_SelectBrushGroup->AddBrush(std::move(brush));
}

void CXBrushMG::DeleteBrush(std::shared_ptr<CXBrush> brush) {
  if (m_SelectBrushGroup) m_SelectBrushGroup->DeleteBrush(std::move(brush));
}

void CXBrushMG::LoadBrush(const char* path) {
  if (!path) return;
  // Brush files made on Windows often carry their extension in capitals; the
  // file dialog lists them alike, so they are read alike.
  std::string ext = platform::SplitPath(path).ext;
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // a non-ASCII extension would be as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if ((ext == ".cxb" || ext == ".abr") && !m_SelectBrushGroup) {
    // A list without groups takes no brush: the painter hears why nothing came.
    OutputError::Alert("読み込んだブラシを入れるブラシグループがありません ", path);
    return;
  }
  if (ext == ".cxb") {
    auto brush = CXBrushIO::LoadCXBrush(path);
    if (brush) AddBrush(brush);
  } else if (ext == ".abr") {
    // The returned count sets how often GetBrush is called, each call supplying the next brush to
    // add. EndReadAbrBrush closes the read even when the count is 0.
    int n = CXBrushIO::StartReadAbrBrush(path);
    for (int i = 0; i < n; ++i) AddBrush(CXBrushIO::GetBrush());
    CXBrushIO::EndReadAbrBrush();
  }
}

void CXBrushMG::SetBrushGroupComboBox(std::vector<std::string>& names) const {
  // Names are appended in vector order, so a position in the box equals a group index only if the
  // caller passed an empty vector.
  for (const auto& g : m_BrushGroupVec) names.emplace_back(g->GetName());
}

void CXBrushMG::AddEventListener(CXBrushMGEventListener* listener) {
  m_Listeners.Add(listener);
}

void CXBrushMG::DeleteEventListener(CXBrushMGEventListener* listener) {
  m_Listeners.Remove(listener);
}

// Callers share this lock with the class itself, which holds kGroupLockBit while it changes the
// group vector or the selection.
void CXBrushMG::ResourceLock(unsigned bits) { m_Lock.Lock(bits); }

void CXBrushMG::ResourceUnlock(unsigned bits) { m_Lock.Unlock(bits); }

bool CXBrushMG::IsResourceLock(unsigned bits) const { return m_Lock.IsLocked(bits); }
