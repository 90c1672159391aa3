#pragma once
// ChangeLayerSynthFourCCHandle (kind 9, "レイヤー合成モード変更 (<name>)"):
// sets the blend mode of a plain layer. SetEditLayer first, then
// SetChangeFourCC. Do fails when the mode does not change.
//
// Ownership: both references weak.
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"

class ChangeLayerSynthFourCCHandle : public ImgFileHandle {
 public:
  bool Init(std::weak_ptr<ImgFile> file) override;
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetEditLayer(std::shared_ptr<ImgLayer> layer);
  void SetChangeFourCC(int fourcc) { m_ChangeFourCC = static_cast<unsigned int>(fourcc); }
  // A whole-area record to the layer's group and one to the document.
  void Update();

  unsigned int m_OldFourCC = 0xFFFFFFFFu;
  unsigned int m_ChangeFourCC = 0xFFFFFFFFu;
  std::weak_ptr<ImgFile> m_File;
  std::weak_ptr<ImgLayer> m_EditLayer;
};
