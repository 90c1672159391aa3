// The operation factory and the document's entry to it.
#include "canvex/ImgFileHandleMG.h"

#include <cstdio>

#include "canvex/AddCopyLayerHandle.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/AddNewMaskHandle.h"
#include "canvex/ChangeCanvasSizeHandle.h"
#include "canvex/ChangeLayerLineHandle.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ChangeLayerSynthFourCCHandle.h"
#include "canvex/DpisetHandle.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "canvex/NullHandle.h"
#include "canvex/OutputError.h"
#include "canvex/RemoveLayerHandle.h"
#include "canvex/SetLayerNameHandle.h"
#include "canvex/StackHandle.h"
#include "history/HandleUtil.h"

namespace {

// A kind without a case yields null, which CreateImgFileHandle logs and passes on. Each handle
// comes from plain new, to pair with the delete in ReleaseImgFileHandle.
ImgFileHandle* NewOfKind(int kind) {
  switch (kind) {
    case IFH_NULL: return new NullHandle();
    case IFH_STACK: return new StackHandle();
    case IFH_ADD_COPY_LAYER: return new AddCopyLayerHandle();
    case IFH_ADD_NEW_LAYER: return new AddNewLayerHandle();
    case IFH_ADD_NEW_LAYER_GROUP: return new AddNewLayerGroupHandle();
    case IFH_ADD_NEW_MASK: return new AddNewMaskHandle();
    case IFH_CHANGE_CANVAS_SIZE: return new ChangeCanvasSizeHandle();
    case IFH_CHANGE_LAYER_LINE: return new ChangeLayerLineHandle();
    case IFH_CHANGE_LAYER_OPACITY: return new ChangeLayerOpacityHandle();
    case IFH_CHANGE_LAYER_SYNTH_FOURCC: return new ChangeLayerSynthFourCCHandle();
    case IFH_DPISET: return new DpisetHandle();
    case IFH_EDIT_LAYER: return new EditLayerHandle();
    case IFH_EDIT_MASK: return new EditMaskHandle();
    case IFH_MERGE_LAYER: return new MergeLayerHandle();
    case IFH_NUDGEPLANE: return new NudgeplaneHandle();
    case IFH_REMOVE_LAYER: return new RemoveLayerHandle();
    case IFH_SET_LAYER_NAME: return new SetLayerNameHandle();
    default: return nullptr;
  }
}

// Kinds without a case, such as IFH_STACK and IFH_EDIT_LAYER, give null, and the caller then
// leaves m_HandleName untouched. A stack gets its name through SetHandleName instead.
const char* FixedName(int kind) {
  switch (kind) {
    case IFH_ADD_COPY_LAYER: return "レイヤーコピー";
    case IFH_ADD_NEW_LAYER: return "レイヤー新規作成";
    case IFH_ADD_NEW_LAYER_GROUP: return "レイヤーグループ新規作成";
    case IFH_ADD_NEW_MASK: return "マスク新規作成";
    case IFH_CHANGE_CANVAS_SIZE: return "キャンバスサイズ変更";
    case IFH_CHANGE_LAYER_LINE: return "レイヤー並び替え";
    case IFH_DPISET: return "画像解像度変更";
    case IFH_MERGE_LAYER: return "レイヤー合成";
    case IFH_NUDGEPLANE: return "レイヤー平行移動";
    case IFH_REMOVE_LAYER: return "レイヤー削除";
    case IFH_SET_LAYER_NAME: return "レイヤー名変更";
    default: return nullptr;
  }
}

}  // namespace

// The caller owns the returned handle and gives it back through ReleaseImgFileHandle. Null means
// an unknown kind or a refused Init; the two are logged at different levels, with the kind number
// in the text.
ImgFileHandle* ImgFileHandleMG::CreateImgFileHandle(std::shared_ptr<ImgFile> file, int kind) {
  char msg[256];
  ImgFileHandle* h = NewOfKind(kind);
  if (!h) {
    std::snprintf(msg, sizeof msg, "ImgFileHandleMG::CreateImgFileHandle() unknown img file handle id = %d", kind);
    OutputError::PushLog(LOG_LEVEL_1, msg);
    return nullptr;
  }
  // Set before Init, so a name that a handle's own Init writes would win over the fixed one.
  if (const char* name = FixedName(kind)) history_detail::CopyName(h->m_HandleName, sizeof h->m_HandleName, name);
  if (!h->Init(file)) {
    std::snprintf(msg, sizeof msg, "ImgFileHandleMG::CreateImgFileHandle() faild handle initialize, id = %d", kind);
    OutputError::PushLog(LOG_LEVEL_2, msg);
    // No caller has seen this handle yet, so it must be freed here.
    delete h;
    return nullptr;
  }
  return h;
}

// Deleting null does nothing, so the result of a failed create can be passed in unchecked.
void ImgFileHandleMG::ReleaseImgFileHandle(ImgFileHandle* handle) { delete handle; }

// shared_from_this needs a document that a shared_ptr already owns, so this cannot be called from
// the ImgFile constructor or on a document held by value.
ImgFileHandle* ImgFile::CreateImgFileHandle(int kind) {
  return ImgFileHandleMG::CreateImgFileHandle(shared_from_this(), kind);
}
