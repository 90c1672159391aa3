// Clipsheet: copies the selected pixels of the selected layer into a new
// layer directly above it, as one history entry. Without a selection it does
// nothing (there is nothing selected to copy).
#include <cstring>
#include <memory>

#include <opencv2/core.hpp>

#include "../common/CommandExports.h"
#include "../common/SelectedLayer.h"
#include "../common/StepKeepingRedo.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/CXPluginExports.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/OutputError.h"
#include "canvex/StackHandle.h"
#include "tesselkit/TskRect.h"

namespace {

constexpr const char* kName = "Clipsheet";
constexpr const char* kDisplayName = "選択領域をコピーしてレイヤー複製";

class Clipsheet : public ICXCommand {
 public:
  Clipsheet() {
    std::strcpy(m_name, kName);
    std::strcpy(m_display_name, kDisplayName);
  }

  int Run(Canvex* pCanvex, void*) override {
    const auto [file, source] = cxcmd::SelectedEditableLayer(pCanvex);
    if (!source) return 0;
    if (file->GetMaskState() == 1) return 0;  // no selection
    const cv::Size canvas = file->GetImgSize();
    const RECT whole{0, 0, canvas.width, canvas.height};
    RECT sel, r;
    file->GetMaskRect(&sel);
    // The selection is clipped to the canvas: one spanning x 90 to 120 on a canvas 100 wide leaves
    // 90 to 100, so w is 10. A selection wholly outside ends the run below.
    AndRect(&sel, &whole, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;

    auto* add = static_cast<AddNewLayerHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
    auto* edit = static_cast<EditLayerHandle*>(file->CreateImgFileHandle(IFH_EDIT_LAYER));
    auto* stack = static_cast<StackHandle*>(file->CreateImgFileHandle(IFH_STACK));
    // All three handles are obtained before any is used, so a failure can release them and leave
    // the document unchanged.
    if (add == nullptr || edit == nullptr || stack == nullptr) {
      file->ReleaseImgFileHandle(add);
      file->ReleaseImgFileHandle(edit);
      file->ReleaseImgFileHandle(stack);
      return 0;
    }
    const int index = file->GetLayerIndex(source);
    // With the source at index 2, the new layer goes in at 3 and the edit handle targets that same
    // 3.
    add->SetAddLayerIndex(index + 1);
    edit->m_EditLayerIndex = index + 1;
    stack->SetHandleName(kDisplayName);
    // The add goes before the edit because the edit's index refers to the layer that the add
    // inserts.
    stack->Push(add);
    stack->Push(edit);
    cxcmd::RunStepKeepingRedo(*file, [&] {
      file->DoImgFileHandle(stack);
      // The new layer can be asked for only after the stack has run; without it nothing is copied.
      std::shared_ptr<ImgLayer> layer = add->GetNewLayer().lock();
      if (!layer) return;
      file->SetSelectLayer(layer);
      edit->SetHandleName(kDisplayName);
      EditNode* node = edit->CreateEditNode();
      if (node == nullptr) return;
      node->m_BltRect = r;
      // Mask pixel (0,0) stands for canvas pixel (r.left, r.top). Starting from zero keeps any
      // pixel that CopyFileMask does not write unselected.
      cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
      file->CopyFileMask(r.left, r.top, w, h, &mask, 0, 0);
      // The destination is relative to the node's own rectangle, the source position is not: with
      // r.left 70 and m_NodeRect.left 64, copying starts at column 6 of m_OverImg.
      source->CopyLayerImage(&node->m_OverImg, r.left - node->m_NodeRect.left, r.top - node->m_NodeRect.top, r.left,
                             r.top, w, h, &mask, 0, 0);
      edit->PushEditNode(&r);
      edit->EndEdit();
    });
    return 0;
  }
};

}  // namespace

CX_COMMAND_EXPORTS(kName, kDisplayName, new Clipsheet)
