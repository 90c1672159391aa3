#pragma once
// The layer a command edits: the selected layer of the active document, when
// it is a plain layer. Otherwise the user is told why nothing happens (no
// layer selected, or a group) and the layer is empty; without an active
// document nothing is said. GUI thread only; the pointers are the caller's
// for the run.

#include <memory>

#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/OutputError.h"

namespace cxcmd {

struct SelectedLayer {
  std::shared_ptr<ImgFile> file;
  std::shared_ptr<ImgLayer> layer;  // empty when there is nothing to edit
};

inline SelectedLayer SelectedEditableLayer(Canvex* pCanvex) {
  SelectedLayer out;
  out.file = pCanvex != nullptr ? pCanvex->GetActiveFile() : nullptr;
  if (!out.file) return out;
  std::shared_ptr<IImgLayer> selected = out.file->GetSelectLayer().lock();
  if (!selected) {
    OutputError::Alert("選択レイヤーがありません");
    return out;
  }
  out.layer = std::dynamic_pointer_cast<ImgLayer>(selected);
  if (!out.layer) OutputError::Alert("編集可能なレイヤーではありません");
  return out;
}

}  // namespace cxcmd
