#pragma once
// NudgeplaneHandle (kind 14, "レイヤー平行移動"): a shift of the selected plain
// layer. Record it, then SetMove with the total shift on every drag step and
// PushWholeUpdate; at the end EndMove (the layer grows to cover the canvas)
// and PushWholeUpdate. Shifts are MoveNodes queued on the layer; no pixel is
// touched. Undo takes back the growth and the shift, redo makes both again.
// Do fails when no plain layer is selected.
//
// Ownership: both references weak; queued MoveNodes belong to the layer.
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"

class NudgeplaneHandle : public ImgFileHandle {
 public:
  bool Init(std::weak_ptr<ImgFile> file) override;
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // The layer ends up shifted by exactly (dx, dy) from where it stood when
  // the operation was recorded.
  void SetMove(int dx, int dy);
  // A whole-area record to the layer and one to the document.
  void PushWholeUpdate();
  // Applies the shift and grows the layer to cover the canvas again.
  void EndMove();

  std::weak_ptr<ImgFile> m_pFile;
  std::weak_ptr<IImgLayer> m_pShiftLayer;
  int m_MoveX = 0;
  int m_MoveY = 0;

 private:
  std::shared_ptr<ImgLayer> ShiftLayer() const;

  bool m_IsGrown = false;
  RECT m_ShiftedRect{0, 0, 0, 0};  // the layer's rectangle before EndMove grew it
};
