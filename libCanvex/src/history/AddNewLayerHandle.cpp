// Kind 3: a new empty layer.
#include "canvex/AddNewLayerHandle.h"

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

// Numbered after every layer and group of the tree (the root not counted).
int TreeCount(const std::shared_ptr<ImgFile>& file) {
  std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup();
  return root ? root->GetNumOfChildLayers() : 0;
}

bool Insert(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& layer, int index) {
  return index == -1 ? file->AddLayer(layer) : file->AddLayer(layer, index);
}

}  // namespace

bool AddNewLayerHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  const cv::Size canvas = file->GetImgSize();
  m_SelectBefore = file->GetSelectLayer();
  std::shared_ptr<ImgLayer> layer = CreateCXImgLayer(file);
  m_NewLayer = layer;
  if (m_NewLayerRect.top == 0 && m_NewLayerRect.bottom == 0) m_NewLayerRect = RECT{0, 0, canvas.width, canvas.height};
  layer->Init(&m_NewLayerRect);
  char name[256];
  FormatName(name, sizeof name, "レイヤー%d", TreeCount(file));
  layer->SetName(name);
  layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  if (!Insert(file, layer, m_AddLayerIndex)) {
    m_HoldLayer = layer;  // never entered the tree; keep it for the entry's life
    return false;
  }
  m_IsAdded = true;
  file->SetSelectLayer(layer);
  m_HoldLayer.reset();
  PushRecordsIfTakesMaskOrClip(file, layer);
  return true;
}

void AddNewLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<ImgLayer> layer = m_NewLayer.lock();
  if (!file || !layer) return;
  // Where the undo took it from, not where the selection points now.
  if (!PutBackIntoTree(*file, layer, m_UndoneFromIndex)) Insert(file, layer, m_AddLayerIndex);
  SelectAgainOnRedo(*file, m_PickedAtUndo, m_SelectBefore, layer);
  m_PickedAtUndo = false;
  m_IsAdded = true;
  m_HoldLayer.reset();
  PushWholeParentRecord(layer);
  PushWholeFileRecord(file);
}

void AddNewLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  m_HoldLayer = m_NewLayer.lock();
  if (!file || !m_HoldLayer) return;
  m_PickedAtUndo = IsPicked(*file, m_HoldLayer);
  m_UndoneFromIndex = TakeOutOfTree(*file, m_HoldLayer);
  if (m_PickedAtUndo) SelectAgainIfNone(*file, m_SelectBefore);
  m_IsAdded = false;
  PushWholeParentRecord(m_HoldLayer);  // the parent link still names the old group
  PushWholeFileRecord(file);
}
