/*
 * Paints strokes into a node of an edit handle on the selected layer. A press checks the document,
 * layer and brush, opens the stroke, prepares its node and limit and lays the first dab; drags add
 * dabs through the same Dab(), and the release closes the stroke. m_Stroke carries the open handle
 * between these calls, so Dab() does nothing without it. The two options are read from stored
 * parameters on selection and written back on deselection.
 */
#include "Inkstroke.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "BrushSpacing.h"
#include "StampNodeDab.h"
#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/IToolEditWndHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"

Inkstroke::Inkstroke() {
  std::strcpy(m_name, "Inkstroke");
  std::strcpy(m_display_name, "ブラシ");
}

Inkstroke::~Inkstroke() = default;

void Inkstroke::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* lpd) {
  // A stroke still open from an earlier press is closed before any check can return, so a refused
  // press leaves no old stroke for later drags to paint into.
  m_Stroke.End();
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
  if (!layer) {
    OutputError::Alert("選択レイヤーがありません");
    return;
  }
  if (layer->GetLayerType() != LAYER_TYPE_NORMAL) {
    OutputError::Alert("編集可能なレイヤーではありません");
    return;
  }
  if (!layer->IsVisible()) {
    OutputError::Alert("レイヤーが表示されていません");
    return;
  }
  m_pLayer = layer;
  std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush();
  if (!brush) {
    OutputError::Alert("選択ブラシがありません");
    return;
  }
  auto* handle = dynamic_cast<EditLayerHandle*>(file->CreateImgFileHandle(IFH_EDIT_LAYER));
  if (!handle) return;
  handle->SetHandleName("ブラシ");
  if (!m_Stroke.Begin(file, handle, [](ImgFileHandle& h) { static_cast<EditLayerHandle&>(h).EndEdit(); })) return;
  EditNode* node = handle->CreateEditNode();
  if (!node) {
    m_Stroke.End();
    return;
  }
  // The index is turned into the node's code once per stroke, so a blend mode picked in the
  // options pane during a stroke applies from the next press.
  node->m_SynthFourCC = LayerSynthesizerMG::GetLayerSynthFourCC(m_BlendIndex);
  node->m_BltRect = RECT{0, 0, 0, 0};
  // The opacity option and the colour's alpha hold for the whole stroke, as
  // they were at its start.
  m_Limit.Begin(node->m_OverImg, m_BrushAlpha, m_pCanvex->GetSelectFGColor().a);
  // Must come before the first Dab(): otherwise the spacing could be measured from the previous
  // stroke's end, and a click close to it would paint nothing.
  ForgetLastDab(*brush);
  Dab(lpd);
}

void Inkstroke::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) { Dab(lpd); }

void Inkstroke::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) {
  m_Stroke.End();
  m_Limit.End();
}

void Inkstroke::Dab(const _CX_INPUT_DATA* lpd) {
  auto* handle = m_Stroke.Get<EditLayerHandle>();
  if (!m_pCanvex || !lpd || !handle || !handle->m_pEditNode) return;
  // Points are in the active document's coordinates: only its own stroke takes them.
  if (m_pCanvex->GetActiveFile() != m_Stroke.File()) return;
  std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush();
  if (!brush) return;
  std::shared_ptr<ImgLayer> layer = handle->m_pEditLayer.lock();
  if (!layer) return;
  // Round and picture brushes alike.
  RECT rc = StampNodeDab(*layer, *handle->m_pEditNode, *brush, m_pCanvex->GetSelectFGColor(), *lpd, &m_Limit);
  // A rectangle whose top equals its bottom has no area to update, so nothing is queued for it.
  if (rc.top != rc.bottom) handle->PushEditNode(&rc);
}

void Inkstroke::OnSelect() {
  IBrushDraw::OnSelect();
  int v = 0;
  // A missing, malformed or out-of-range value keeps the current option: 0 and 100 are accepted,
  // 101 is refused.
  if (ReadIntParam("brush_alpha", &v) && v >= 0 && v <= 100) m_BrushAlpha = v;
  if (ReadIntParam("blend_index", &v) && v >= 0 && v < static_cast<int>(LayerSynthesizerMG::SetDrawModeComboBox().size()))
    m_BlendIndex = v;
}

void Inkstroke::OnNeutral() {
  WriteIntParam("brush_alpha", m_BrushAlpha);
  WriteIntParam("blend_index", m_BlendIndex);
  IBrushDraw::OnNeutral();
}

void Inkstroke::OnSetToolEditWnd(IToolEditWndHandle* pHandle) {
  if (!pHandle) return;
  pHandle->AddTrackbar("不透明度", 0, 100, m_BrushAlpha, &m_BrushAlpha);
  pHandle->AddLayerDrawModeComboBox("合成モード", m_BlendIndex, &m_BlendIndex);
}

cv::Mat Inkstroke::GetButtonImg() {
  // A brush tip: a slanted handle ending in a filled bristle blob.
  m_hButtonImg = MakeToolButtonImg([](cv::Mat& f, const cv::Scalar& ink) {
    cv::line(f, cv::Point(28, 4), cv::Point(18, 15), ink, 2, cv::LINE_AA);
    cv::ellipse(f, cv::Point(15, 18), cv::Size(5, 3), -45, 0, 360, ink, cv::FILLED, cv::LINE_AA);
  });
  return m_hButtonImg;
}

CX_TOOL_EXPORTS(new Inkstroke())
