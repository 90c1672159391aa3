// Floodtint: fills the selection (or the whole layer without one) of the
// selected layer with a colour at an opacity, as one history entry.
#include <cstring>
#include <memory>

#include <opencv2/core.hpp>

#include "FloodtintParams.h"
#include "../common/CommandExports.h"
#include "../common/SelectedLayer.h"
#include "canvex/CXCommandDialog.h"
#include "canvex/CXPluginExports.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/OutputError.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRect.h"

namespace {

constexpr const char* kName = "Floodtint";
constexpr const char* kDisplayName = "塗りつぶし";

// Whether filling r with a colour of this alpha changes any pixel of the
// layer: a transparent colour changes none, nor does a fill whose area misses
// the layer (a selection beside a moved or smaller layer) or, with a
// selection, covers no selected pixel of it.
bool ReachesAnyPixel(const ImgFile& file, const ImgLayer& layer, const RECT& r, uint8_t alpha) {
  if (alpha == 0) return false;
  RECT layer_rect;
  layer.GetLayerRect(&layer_rect);
  RECT area;
  AndRect(&r, &layer_rect, &area);
  if (IsEmptyRect(&area)) return false;
  if (file.GetMaskState() == 1) return true;
  const int w = area.right - area.left, h = area.bottom - area.top;
  cv::Mat selected = cv::Mat::zeros(h, w, CV_8UC1);
  file.CopyFileMask(area.left, area.top, w, h, &selected, 0, 0);
  return cv::countNonZero(selected) > 0;
}

class Floodtint : public ICXCommand {
 public:
  Floodtint() {
    std::strcpy(m_name, kName);
    std::strcpy(m_display_name, kDisplayName);
  }

  int Run(Canvex* pCanvex, void* data) override {
    // Started without values (menu, key, popup menu): the user gives them in
    // the fill dialog, which starts from the foreground colour at full opacity.
    FloodtintParams asked;
    const auto* params = static_cast<const FloodtintParams*>(data);
    if (params == nullptr) {
      if (pCanvex == nullptr) return 0;
      asked.colour = pCanvex->GetSelectFGColor();
      if (!AskCommandParams(pCanvex, kName, &asked)) return 0;
      params = &asked;
    }
    const auto [file, layer] = cxcmd::SelectedEditableLayer(pCanvex);
    if (!layer) return 0;
    // A hidden layer cannot take an edit that could be undone: nothing is
    // recorded and nothing changes.
    if (!layer->IsVisible()) {
      OutputError::Alert("レイヤーが表示されていません");
      return 0;
    }
    RECT r;
    if (file->GetMaskState() == 1) {
      const cv::Size canvas = file->GetImgSize();
      r = RECT{0, 0, canvas.width, canvas.height};
    } else {
      file->GetMaskRect(&r);
    }
    const int opacity = params->opacity < 0 ? 0 : (params->opacity > 100 ? 100 : params->opacity);
    TskPixel32 colour = params->colour;
    colour.a = static_cast<uint8_t>(opacity * 255 / 100);
    // A fill that reaches no pixel records nothing: an entry whose undo does
    // nothing, a document marked modified for it and the redo steps lost.
    if (!ReachesAnyPixel(*file, *layer, r, colour.a)) return 0;
    auto* entry = static_cast<EditLayerHandle*>(file->CreateImgFileHandle(IFH_EDIT_LAYER));
    if (entry == nullptr) return 0;
    entry->SetHandleName(kDisplayName);
    if (!file->DoImgFileHandle(entry)) return 0;
    EditNode* node = entry->CreateEditNode(&r);
    if (node == nullptr) return 0;
    RECT layer_rect;
    layer->GetLayerRect(&layer_rect);
    AndRect(&r, &layer_rect, &node->m_BltRect);
    node->m_OverImg.RectFillColor(0, 0, node->m_OverImg.GetWidth(), node->m_OverImg.GetHeight(), &colour);
    entry->PushEditNode(&node->m_BltRect);
    entry->EndEdit();
    return 0;
  }
};

}  // namespace

CX_COMMAND_EXPORTS(kName, kDisplayName, new Floodtint)
