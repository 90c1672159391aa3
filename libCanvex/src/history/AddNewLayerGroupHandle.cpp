// Kind 4: a new empty group.
#include "canvex/AddNewLayerGroupHandle.h"

#include "canvex/ImgFile.h"
#include "canvex/SynthFourCC.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

// Index -1 means no position was requested, and the file's AddLayer chooses the place.
bool Insert(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<ImgLayerGroup>& group, int index) {
  return index == -1 ? file->AddLayer(group) : file->AddLayer(std::static_pointer_cast<IImgLayer>(group), index);
}

}  // namespace

// Builds a group the size of the canvas, inserts it and selects it. As long as the group is
// outside the tree, m_HoldLayerGroup is what keeps it alive.
bool AddNewLayerGroupHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  const cv::Size canvas = file->GetImgSize();
  // Noted before the new group becomes the selection, so Undo can return to the earlier layer.
  m_SelectBefore = file->GetSelectLayer();
  std::shared_ptr<ImgLayerGroup> group = CreateCXImgLayerGroup(file);
  m_HoldLayerGroup = group;
  m_NewLayerGroup = group;
  const RECT rect{0, 0, canvas.width, canvas.height};
  group->Init(&rect);
  std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup();
  char name[256];
  // Counted before the insertion: if the root reports 3, the new group's name ends in 3. Without a
  // root the number is 0.
  FormatName(name, sizeof name, "レイヤーグループ%d", root ? root->GetNumOfChildLayers() : 0);
  group->SetName(name);
  group->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  if (!Insert(file, group, m_AddLayerIndex)) return false;  // the hold keeps it
  file->SetSelectLayer(std::static_pointer_cast<IImgLayer>(group));
  m_IsAdded = true;
  m_HoldLayerGroup.reset();
  PushWholeFileRecord(file);
  PushRecordsIfTakesMaskOrClip(file, group);
  return true;
}

// Puts the same group object back instead of making a new one, so later history entries that refer
// to it still find it. Does nothing if the group or file is gone.
void AddNewLayerGroupHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<ImgLayerGroup> group = m_NewLayerGroup.lock();
  if (!file || !group) return;
  // Where the undo took it from, not where the selection points now.
  if (!PutBackIntoTree(*file, group, m_UndoneFromIndex)) Insert(file, group, m_AddLayerIndex);
  SelectAgainOnRedo(*file, m_PickedAtUndo, m_SelectBefore, group);
  // The flag describes one undo only; the next Undo sets it again.
  m_PickedAtUndo = false;
  m_IsAdded = true;
  m_HoldLayerGroup.reset();
  PushWholeParentRecord(group);
  PushWholeFileRecord(file);
}

void AddNewLayerGroupHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  // Taken first, because removal from the tree may drop the last other reference.
  m_HoldLayerGroup = m_NewLayerGroup.lock();
  if (!file || !m_HoldLayerGroup) return;
  m_PickedAtUndo = IsPicked(*file, m_HoldLayerGroup);
  m_UndoneFromIndex = TakeOutOfTree(*file, m_HoldLayerGroup);
  // The earlier selection comes back only if the group was picked when it was removed.
  if (m_PickedAtUndo) SelectAgainIfNone(*file, m_SelectBefore);
  m_IsAdded = false;
  PushWholeParentRecord(m_HoldLayerGroup);
  PushWholeFileRecord(file);
}
