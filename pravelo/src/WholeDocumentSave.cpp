#include "WholeDocumentSave.h"

#include <memory>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"

bool SaveKeepsWholeDocument(const std::string& path, const ImgFile& file) {
  if (ImgFileIOMG::ClaimsPath(path.c_str())) return true;
  // A group counts as a slot of its own, so a lone group is caught here too.
  if (file.GetLayerSize() != 1) return false;
  const std::shared_ptr<IImgLayer> only = file.GetLayerAtIndex(0);
  // A hidden or fully transparent layer is in no composed picture: the file
  // would hold nothing of it.
  return only && only->GetLayerType() == LAYER_TYPE_NORMAL && only->IsVisible() && only->GetOpacity() > 0;
}
