/*
 * Flags a fresh update record as whole-area before queuing it.
 */
#include "WholeRedraw.h"

#include "canvex/ImgFile.h"
#include "canvex/UpdateData.h"

void PushWholeRedraw(ImgFile& file) {
  _UPDATE_DATA* u = file.CreateUpdateData();
  u->whole_area = true;
  file.PushUpdateData(u);
}
