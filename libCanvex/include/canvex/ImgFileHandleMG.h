#pragma once
// ImgFileHandleMG: the factory of the document's undoable operations by kind
// number:
//   0 NullHandle                 9 ChangeLayerSynthFourCCHandle
//   1 StackHandle               10 DpisetHandle
//   2 AddCopyLayerHandle        11 EditLayerHandle
//   3 AddNewLayerHandle         12 EditMaskHandle
//   4 AddNewLayerGroupHandle    13 MergeLayerHandle
//   5 AddNewMaskHandle          14 NudgeplaneHandle
//   6 ChangeCanvasSizeHandle    15 RemoveLayerHandle
//   7 ChangeLayerLineHandle     16 SetLayerNameHandle
//   8 ChangeLayerOpacityHandle
// The factory writes the kind's fixed history name (none for 0, 1, 8, 9, 11
// and 12) and runs its Init with the document.
//
// Ownership: the caller owns the result until it passes it to
// ImgFile::DoImgFileHandle, or gives it up with ReleaseImgFileHandle.
// Threading: GUI thread, like the history.
#include <memory>

#include "canvex/ImgFileHandle.h"

enum {
  IFH_NULL = 0,
  IFH_STACK = 1,
  IFH_ADD_COPY_LAYER = 2,
  IFH_ADD_NEW_LAYER = 3,
  IFH_ADD_NEW_LAYER_GROUP = 4,
  IFH_ADD_NEW_MASK = 5,
  IFH_CHANGE_CANVAS_SIZE = 6,
  IFH_CHANGE_LAYER_LINE = 7,
  IFH_CHANGE_LAYER_OPACITY = 8,
  IFH_CHANGE_LAYER_SYNTH_FOURCC = 9,
  IFH_DPISET = 10,
  IFH_EDIT_LAYER = 11,
  IFH_EDIT_MASK = 12,
  IFH_MERGE_LAYER = 13,
  IFH_NUDGEPLANE = 14,
  IFH_REMOVE_LAYER = 15,
  IFH_SET_LAYER_NAME = 16,
};

class ImgFileHandleMG {
 public:
  // Null for a kind outside 0..16 (WARNING log) or when the kind's Init
  // refuses (ERROR log; the object is deleted).
  static ImgFileHandle* CreateImgFileHandle(std::shared_ptr<ImgFile> file, int kind);
  // Null is ignored.
  static void ReleaseImgFileHandle(ImgFileHandle* handle);
};
