#pragma once
// AddCopyLayerHandle (kind 2, "レイヤーコピー"): adds a copy of a plain layer
// (the selected one unless SetCopyLayer named another) above the selected
// layer: same rectangle and pixels, named "<name>のコピー", blend mode "norm",
// opacity 1. The copy is not selected. Do fails when no plain layer is
// selected.
//
// Ownership: m_AddLayer and m_CopyLayer weak; m_HoldLayer holds the copy
// while it is out of the tree.
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"

class AddCopyLayerHandle : public ImgFileHandle {
 public:
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetCopyLayer(std::shared_ptr<ImgLayer> layer) { m_CopyLayer = layer; }
  std::weak_ptr<ImgLayer> GetAddLayer() const { return m_AddLayer; }

  bool m_IsAdded = false;
  std::weak_ptr<ImgLayer> m_AddLayer;
  std::shared_ptr<ImgLayer> m_HoldLayer;
  std::weak_ptr<ImgLayer> m_CopyLayer;
  int m_UndoneFromIndex = -1;  // the slot the last undo took the copy from
  std::weak_ptr<IImgLayer> m_SelectBefore;  // selected when Do ran; undo selects it again
  bool m_PickedAtUndo = false;              // the item was picked when undone; redo picks it again
};
