// The reader's tree building through the layer-adding operations (kinds 3
// and 4), run directly and deleted: they leave no history entries of their own.
#include "io/PvdTreeOps.h"

#include <cstdio>

#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"

namespace pvd {

std::shared_ptr<ImgLayer> AddNewLayer(const std::shared_ptr<ImgFile>& file, const RECT& rect) {
  auto* op = dynamic_cast<AddNewLayerHandle*>(ImgFileHandleMG::CreateImgFileHandle(file, IFH_ADD_NEW_LAYER));
  if (!op) return nullptr;
  op->SetNewLayerRect(&rect);
  // The result is locked into a shared_ptr while the operation still exists, since the release on
  // the next line ends its life. A failed Do gives null and still reaches that release.
  std::shared_ptr<ImgLayer> layer = op->Do(file) ? op->GetNewLayer().lock() : nullptr;
  ImgFileHandleMG::ReleaseImgFileHandle(op);
  return layer;
}

std::shared_ptr<ImgLayerGroup> AddNewGroup(const std::shared_ptr<ImgFile>& file) {
  auto* op =
      dynamic_cast<AddNewLayerGroupHandle*>(ImgFileHandleMG::CreateImgFileHandle(file, IFH_ADD_NEW_LAYER_GROUP));
  if (!op) return nullptr;
  // As in AddNewLayer, the group is taken out before the operation goes.
  std::shared_ptr<ImgLayerGroup> group = op->Do(file) ? op->GetNewLayeyGroup().lock() : nullptr;
  ImgFileHandleMG::ReleaseImgFileHandle(op);
  return group;
}

void RecordLoadEntry(const std::shared_ptr<ImgFile>& file) {
  ImgFileHandle* entry = ImgFileHandleMG::CreateImgFileHandle(file, IFH_NULL);
  if (!entry) return;
  // The name is set before the entry is handed over, and snprintf cuts it to the array with a
  // terminating NUL. Unlike the operations above, this entry isn't released here, because the
  // document records it.
  std::snprintf(entry->m_HandleName, sizeof entry->m_HandleName, "%s", "PVDファイル読み込み");
  file->DoImgFileHandle(entry);
}

}  // namespace pvd
