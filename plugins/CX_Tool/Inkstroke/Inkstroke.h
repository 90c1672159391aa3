#pragma once
// The brush tool: while the left button is held it stamps the selected brush
// (round or picture) in the foreground colour into the selected plain layer;
// the whole stroke is one history entry. Options: the opacity of the stroke
// (a limit on what the whole stroke lays over the layer, however its dabs
// overlap; the brush's own opacity control still weighs each dab) and the
// blend mode of the stroke.
//
// Threading: GUI thread only. The stroke's entry and node belong to the
// document's history; the tool only points at them during a stroke.

#include <memory>

#include "IBrushDraw.h"
#include "StrokeLimit.h"

class EditLayerHandle;
class EditNode;
class IImgLayer;

class Inkstroke : public IBrushDraw {
 public:
  Inkstroke();
  ~Inkstroke() override;

  void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  cv::Mat GetButtonImg() override;
  void OnSelect() override;
  void OnNeutral() override;
  void OnSetToolEditWnd(IToolEditWndHandle* pHandle) override;

  int m_BrushAlpha = 100;  // 0..100, bound to the options pane
  int m_BlendIndex = 0;    // index into the blend-mode registry

 private:
  void Dab(const _CX_INPUT_DATA* lpd);

  std::shared_ptr<IImgLayer> m_pLayer;        // the layer of the last stroke
  EditLayerHandle* m_pEditHandle = nullptr;  // owned by the history
  EditNode* m_pEditNode = nullptr;           // owned by m_pEditHandle
  StrokeLimit m_Limit;                       // the stroke's opacity limit
};
