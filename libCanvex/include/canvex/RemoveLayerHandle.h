#pragma once
// RemoveLayerHandle (kind 15, "レイヤー削除"): takes a layer or a group (with
// its subtree) out of the tree; undo puts it back in its old place. When the
// item (or a layer inside the group) was selected its neighbour takes the
// selection (under it, else over it, else its group), and undo selects that
// item or layer again while the neighbour still holds it.
//
// Ownership: m_RemoveLayer weak; m_HoldLayer holds the removed item while it
// is out of the tree.
#include <memory>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

class RemoveLayerHandle : public ImgFileHandle {
 public:
  // False (silently) when the layer is gone or not in the document's tree.
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetRemoveLayer(std::weak_ptr<IImgLayer> layer) { m_RemoveLayer = layer; }

  bool m_IsRemoved = false;
  int m_RemoveLayerIndex = -1;  // flat index of the item (a group's own slot)
  std::weak_ptr<IImgLayer> m_RemoveLayer;
  std::shared_ptr<IImgLayer> m_HoldLayer;
  std::weak_ptr<IImgLayer> m_SelectedNeighbour;  // given the selection by the last removal
  std::weak_ptr<IImgLayer> m_SelectedBefore;     // what that removal took the selection from
  bool m_EmptiedSelection = false;               // that removal had no neighbour to hand it to
};
