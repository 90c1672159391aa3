#pragma once
// SetLayerNameHandle (kind 16, "レイヤー名変更"): renames a layer or group.
//
// Ownership: the layer is held weakly.
#include <memory>
#include <string>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

class SetLayerNameHandle : public ImgFileHandle {
 public:
  SetLayerNameHandle() { m_NewName[0] = '\0'; }
  // False when the layer is gone.
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetEditLayer(std::weak_ptr<IImgLayer> layer) { m_EditLayer = layer; }
  // At most 255 bytes, cut on a character boundary.
  void SetNewName(const char* name);

  std::weak_ptr<IImgLayer> m_EditLayer;
  // Whole, so that an undo gives back a longer name as it was.
  std::string m_OldName;
  char m_NewName[256];
};
