/*
 * Both helpers flag a receiver-made record as whole-area before pushing it, since the receiver
 * owns it afterwards.
 */
#include "ToolUpdate.h"

#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/UpdateData.h"

void PushWholeFileUpdate(ImgFile& file) {
  _UPDATE_DATA* d = file.CreateUpdateData();
  d->whole_area = true;
  file.PushUpdateData(d);
}

void PushWholeLayerUpdate(IImgLayer& layer) {
  _UPDATE_DATA* d = layer.CreateUpdateData();
  d->whole_area = true;
  layer.PushUpdateData(d);
}
