#pragma once
// The layer-moving tool: while the left button is held the selected layer
// moves by whole pixels with the pointer; the whole drag is one history
// entry, and at the release the layer is grown again to cover the canvas.
//
// Threading: GUI thread only. The entry belongs to the document's history;
// the tool reaches it through its open edit only while the drag lasts (an
// undo or another step ends the drag early, where the layer stands).

#include <memory>

#include "ToolEdit.h"
#include "canvex/ICXTool.h"

class IImgLayer;

class Nudgeplane : public ICXTool {
 public:
  Nudgeplane();
  ~Nudgeplane() override;

  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
  void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  cv::Mat GetButtonImg() override;

 private:
  void Step(const _CX_INPUT_DATA* lpd);

  int m_MoveX = 0;  // accumulated offset of the drag
  int m_MoveY = 0;
  int m_BeforeX = 0;  // pixel of the last pointer position, image coordinates
  int m_BeforeY = 0;
  std::shared_ptr<IImgLayer> m_pLayer;
  ToolEdit m_Drag;  // the drag in progress
};
