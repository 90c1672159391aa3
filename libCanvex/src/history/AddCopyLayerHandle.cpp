// Kind 2: a copy of a plain layer above the selected layer.
#include "canvex/AddCopyLayerHandle.h"

#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "canvex/SynthFourCC.h"
#include "history/HandleUtil.h"

using namespace history_detail;

// Creates the layer, fills it from the source and puts it into the tree. m_HoldLayer owns the
// layer while it is outside the tree; m_AddLayer only observes it. A failure after creation leaves
// the hold set.
bool AddCopyLayerHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  std::shared_ptr<ImgLayer> layer = CreateCXImgLayer(file);
  m_HoldLayer = layer;
  m_AddLayer = layer;
  std::shared_ptr<IImgLayer> selected = file->GetSelectLayer().lock();
  m_SelectBefore = selected;
  if (!selected) {
    OutputError::PushLog(LOG_LEVEL_2, "AddCopyLayerHandle::Do() select layer is expired");
    return false;
  }
  // Checked even when a copy source was set beforehand; the cast to ImgLayer below also relies on
  // it.
  if (selected->GetLayerType() != LAYER_TYPE_NORMAL) {
    OutputError::PushLog(LOG_LEVEL_2, "AddCopyLayerHandle::Do() select layer is not normal layer");
    return false;
  }
  // A source set beforehand wins; otherwise the selected layer is used and remembered.
  std::shared_ptr<ImgLayer> source = m_CopyLayer.lock();
  if (!source) {
    source = std::static_pointer_cast<ImgLayer>(selected);
    m_CopyLayer = source;
  }
  source->CopyImgLayer(layer);
  char src_name[256];
  GetLayerName(*source, src_name);
  char name[256];
  FormatName(name, sizeof name, "%sのコピー", src_name);
  layer->SetName(name);
  // Set after the copy, so the new layer ends up in this mode whatever the source used.
  layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  if (!file->AddLayer(std::static_pointer_cast<IImgLayer>(layer))) return false;
  m_IsAdded = true;
  // Let go only once AddLayer has succeeded and the tree has the layer.
  m_HoldLayer.reset();
  PushWholeParentRecord(layer);
  PushWholeFileRecord(file);
  return true;
}

void AddCopyLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<ImgLayer> layer = m_AddLayer.lock();
  if (!file || !layer) return;
  // Where the undo took it from, not where the selection points now.
  if (!PutBackIntoTree(*file, layer, m_UndoneFromIndex)) file->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
  // Uses what Undo noted about the selection, so the flag is cleared only afterwards.
  SelectAgainOnRedo(*file, m_PickedAtUndo, m_SelectBefore, layer);
  m_PickedAtUndo = false;
  m_IsAdded = true;
  m_HoldLayer.reset();
  PushWholeParentRecord(layer);
  PushWholeFileRecord(file);
}

void AddCopyLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  // The hold must be taken before the layer leaves the tree, or its last owner could disappear and
  // Redo would find nothing to put back.
  m_HoldLayer = m_AddLayer.lock();
  if (!file || !m_HoldLayer) return;
  // Asked before the removal, which may itself change the selection.
  m_PickedAtUndo = IsPicked(*file, m_HoldLayer);
  m_UndoneFromIndex = TakeOutOfTree(*file, m_HoldLayer);
  if (m_PickedAtUndo) SelectAgainIfNone(*file, m_SelectBefore);
  m_IsAdded = false;
  PushWholeParentRecord(m_HoldLayer);
  PushWholeFileRecord(file);
}
