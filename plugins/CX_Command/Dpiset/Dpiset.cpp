// Dpiset: resizes every layer of the active document to a new image size,
// as one history entry.
#include <cstdio>
#include <cstring>
#include <memory>

#include "DpisetParams.h"
#include "../common/CommandExports.h"
#include "canvex/CXCommandDialog.h"
#include "canvex/CXPluginExports.h"
#include "canvex/Canvex.h"
#include "canvex/DpisetHandle.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/OutputError.h"

namespace {

constexpr const char* kName = "Dpiset";
constexpr const char* kDisplayName = "画像解像度変更";

class Dpiset : public ICXCommand {
 public:
  Dpiset() {
    std::strcpy(m_name, kName);
    std::strcpy(m_display_name, kDisplayName);
  }

  int Run(Canvex* pCanvex, void* data) override {
    std::shared_ptr<ImgFile> file = pCanvex != nullptr ? pCanvex->GetActiveFile() : nullptr;
    if (!file) return 0;
    // Started without values (menu, key, popup menu): the user gives them in
    // the image-size dialog, which starts from the document's size.
    DpisetParams asked;
    const auto* params = static_cast<const DpisetParams*>(data);
    if (params == nullptr) {
      const cv::Size size = file->GetImgSize();
      asked.width = size.width;
      asked.height = size.height;
      asked.interpolation = kDpisetDialogInterpolation;
      if (!AskCommandParams(pCanvex, kName, &asked)) return 0;
      params = &asked;
    }
    // A size the document cannot take is refused before anything is recorded.
    if (params->width < 1 || params->height < 1 || params->width > kDpisetMaxSide ||
        params->height > kDpisetMaxSide) {
      char msg[128];
      std::snprintf(msg, sizeof msg, "画像サイズは 1 から %d までです", kDpisetMaxSide);
      OutputError::Alert(msg);
      return 0;
    }
    auto* op = static_cast<DpisetHandle*>(file->CreateImgFileHandle(IFH_DPISET));
    if (op == nullptr) return 0;
    std::strcpy(op->m_HandleName, kDisplayName);
    op->SetNewResolution(cv::Size(params->width, params->height));
    op->SetInterpolation(params->interpolation);
    file->DoImgFileHandle(op);
    return 0;
  }
};

}  // namespace

CX_COMMAND_EXPORTS(kName, kDisplayName, new Dpiset)
