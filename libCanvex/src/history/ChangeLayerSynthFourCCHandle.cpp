// Kind 9: the blend mode of a plain layer.
#include "canvex/ChangeLayerSynthFourCCHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

// Switches the synth FourCC of one layer as an undoable step. SetEditLayer reads the current value
// as both old and new, Do or Redo writes the new one and Undo the old one, each followed by Update
// to push the records.
bool ChangeLayerSynthFourCCHandle::Init(std::weak_ptr<ImgFile> file) {
  m_File = file;
  return true;
}

void ChangeLayerSynthFourCCHandle::SetEditLayer(std::shared_ptr<ImgLayer> layer) {
  m_EditLayer = layer;
  if (!layer) return;
  m_OldFourCC = layer->GetLayerSynthFourCC();
  m_ChangeFourCC = m_OldFourCC;
  char name[256];
  GetLayerName(*layer, name);
  FormatName(m_HandleName, sizeof m_HandleName, "レイヤー合成モード変更 (%s)", name);
}

bool ChangeLayerSynthFourCCHandle::Do(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgLayer> layer = m_EditLayer.lock();
  // A value still equal to the one SetEditLayer read means no change: false comes back and no
  // record is pushed.
  if (!layer || m_ChangeFourCC == m_OldFourCC) return false;
  layer->SetLayerSynthFourCC(m_ChangeFourCC);
  Update();
  return true;
}

void ChangeLayerSynthFourCCHandle::Redo(std::weak_ptr<ImgFile> file) { Do(file); }

void ChangeLayerSynthFourCCHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgLayer> layer = m_EditLayer.lock();
  if (!layer) return;
  layer->SetLayerSynthFourCC(m_OldFourCC);
  Update();
}

void ChangeLayerSynthFourCCHandle::Update() {
  if (std::shared_ptr<ImgLayer> layer = m_EditLayer.lock()) PushWholeParentRecord(layer);
  PushWholeFileRecord(m_File.lock());
}
