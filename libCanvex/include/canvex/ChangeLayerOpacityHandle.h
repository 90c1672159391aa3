#pragma once
// ChangeLayerOpacityHandle (kind 8, "レイヤー不透明度変更 (<name>)"): sets the
// opacity of a layer or group, as a byte 0-255. Call SetEditLayer first (it
// takes the current value as old and new), then SetChangeOpacity. Do fails
// when the value does not change.
//
// Ownership: both references weak.
#include <memory>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

class ChangeLayerOpacityHandle : public ImgFileHandle {
 public:
  bool Init(std::weak_ptr<ImgFile> file) override;
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetEditLayer(std::shared_ptr<IImgLayer> layer);
  void SetChangeOpacity(unsigned char opacity) { m_ChangeOpacity = opacity; }
  // A whole-area record to the layer and one to the document.
  void Update();

  unsigned char m_OldOpacity = 255;
  unsigned char m_ChangeOpacity = 255;
  std::weak_ptr<ImgFile> m_File;
  std::weak_ptr<IImgLayer> m_EditLayer;
};
