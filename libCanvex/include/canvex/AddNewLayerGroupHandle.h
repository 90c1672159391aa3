#pragma once
// AddNewLayerGroupHandle (kind 4, "レイヤーグループ新規作成"): adds an empty
// canvas-sized group named "レイヤーグループ%d", blend mode "norm", and selects
// it. Also run directly (never recorded) by the resolution change and the
// document reader.
//
// Ownership: m_NewLayerGroup weak; m_HoldLayerGroup holds the group only
// while it is out of the tree.
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayerGroup.h"

class AddNewLayerGroupHandle : public ImgFileHandle {
 public:
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // -1: above the selected layer (or on top of a selected group).
  void SetAddLayerIndex(int index) { m_AddLayerIndex = index; }
  std::weak_ptr<ImgLayerGroup> GetNewLayeyGroup() const { return m_NewLayerGroup; }
  std::weak_ptr<ImgLayerGroup> GetNewLayerGroup() const { return m_NewLayerGroup; }

  bool m_IsAdded = false;
  std::weak_ptr<ImgLayerGroup> m_NewLayerGroup;
  std::shared_ptr<ImgLayerGroup> m_HoldLayerGroup;
  int m_AddLayerIndex = -1;
  int m_UndoneFromIndex = -1;  // the lowest slot the last undo took the group from
  std::weak_ptr<IImgLayer> m_SelectBefore;  // selected when Do ran; undo selects it again
  bool m_PickedAtUndo = false;              // the item was picked when undone; redo picks it again
};
