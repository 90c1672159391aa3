#pragma once
// ChangeLayerLineHandle (kind 7, "レイヤー並び替え"): moves the layer or group
// whose own slot is m_FromIndex to below the item at slot m_ToIndex (the
// meaning of ImgFile::ChangeLayerLine). Undo brings a plain layer or a whole
// group back to its old place.
//
// Ownership: m_MovedLayer is weak (the tree holds the item).
#include <memory>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

class ChangeLayerLineHandle : public ImgFileHandle {
 public:
  // False when m_FromIndex names no layer or group (a marker slot, out of range).
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetChangeIndex(int from, int to) {
    m_FromIndex = from;
    m_ToIndex = to;
  }

  int m_FromIndex = -1;
  int m_ToIndex = -1;

 private:
  std::weak_ptr<IImgLayer> m_MovedLayer;
  bool m_IsMoved = false;  // the tree really changed (a move into itself does not)
};
