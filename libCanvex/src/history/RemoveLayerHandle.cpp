// Kind 15: removing a layer or a group with its subtree.
#include "canvex/RemoveLayerHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

bool RemoveLayerHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file || m_RemoveLayer.expired()) return false;
  m_RemoveLayerIndex = file->GetLayerIndex(m_RemoveLayer);
  if (m_RemoveLayerIndex == -1) return false;  // not in this document's tree
  Redo(wfile);
  return true;
}

void RemoveLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  m_HoldLayer = m_RemoveLayer.lock();
  m_SelectedNeighbour.reset();
  m_SelectedBefore.reset();
  m_EmptiedSelection = false;
  if (file && m_HoldLayer) {
    const std::shared_ptr<IImgLayer> neighbour = NeighbourOf(*file, m_HoldLayer);
    const std::weak_ptr<IImgLayer> selected = file->GetSelectLayer();
    const bool had_selection = !selected.expired();
    file->RemoveLayer(m_HoldLayer);
    // The selection went with the item: its neighbour takes it, so that
    // painting goes on there instead of being refused. The document's only
    // item leaves nothing selected, until its undo.
    if (had_selection && file->GetSelectLayer().expired()) {
      m_SelectedBefore = selected;
      if (neighbour) {
        file->SetSelectLayer(neighbour);
        m_SelectedNeighbour = neighbour;
      } else {
        m_EmptiedSelection = true;
      }
    }
    PushWholeParentRecord(m_HoldLayer);
    PushWholeFileRecord(file);
  }
  m_IsRemoved = true;
}

void RemoveLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file || !m_HoldLayer) return;
  // Placed by its lowest slot: a group's bottom marker.
  const int index = m_RemoveLayerIndex - SlotCount(*m_HoldLayer) + 1;
  file->AddLayer(m_HoldLayer, index);
  // The item, or the layer inside the group that was selected, is selected
  // again when the removal had handed the selection to its neighbour and
  // that still holds it, or had left nothing selected and nothing is; a
  // layer picked since keeps it.
  const std::shared_ptr<IImgLayer> neighbour = m_SelectedNeighbour.lock();
  const std::shared_ptr<IImgLayer> current = file->GetSelectLayer().lock();
  if ((neighbour && current == neighbour) || (m_EmptiedSelection && !current)) {
    file->SetSelectLayer(m_SelectedBefore);
  }
  m_SelectedNeighbour.reset();
  m_SelectedBefore.reset();
  m_EmptiedSelection = false;
  PushWholeParentRecord(m_HoldLayer);
  PushWholeFileRecord(file);
  m_HoldLayer.reset();
  m_IsRemoved = false;
}
