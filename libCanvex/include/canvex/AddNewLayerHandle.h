#pragma once
// AddNewLayerHandle (kind 3, "レイヤー新規作成"): adds an empty layer named
// "レイヤー%d" (the tree's layer count before the insertion), blend mode
// "norm", and selects it. Also the building block of the merge, the
// resolution change and the document reader, which run its Do directly.
//
// Undo takes the layer out and notes the flat slot it left; redo puts it back
// into that very slot (same parent, same neighbours), whatever is selected.
// An undo that takes the selected layer out selects again the layer that was
// selected before Do, and the redo that follows selects the layer again, as
// Do left it (the same holds for the group and the copy).
//
// Ownership: m_NewLayer is weak (the tree holds the layer while it is added);
// m_HoldLayer holds it strongly only while it is out of the tree (undone).
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"
#include "platform/WinTypes.h"

class AddNewLayerHandle : public ImgFileHandle {
 public:
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // A rectangle with top and bottom 0 stands for the whole canvas.
  void SetNewLayerRect(const RECT* rect) { m_NewLayerRect = *rect; }
  // -1: above the selected layer (or on top of a selected group).
  void SetAddLayerIndex(int index) { m_AddLayerIndex = index; }
  std::weak_ptr<ImgLayer> GetNewLayer() const { return m_NewLayer; }

  RECT m_NewLayerRect{0, 0, 0, 0};
  bool m_IsAdded = false;
  std::weak_ptr<ImgLayer> m_NewLayer;
  std::shared_ptr<ImgLayer> m_HoldLayer;
  int m_AddLayerIndex = -1;
  int m_UndoneFromIndex = -1;  // the slot the last undo took the layer from
  std::weak_ptr<IImgLayer> m_SelectBefore;  // selected when Do ran; undo selects it again
  bool m_PickedAtUndo = false;              // the item was picked when undone; redo picks it again
};
