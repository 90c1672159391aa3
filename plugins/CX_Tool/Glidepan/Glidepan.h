#pragma once
// The view-panning tool: while the left button is held, the document point
// under the pointer follows the pointer, whatever the view's zoom, rotation
// and mirroring. Works in window coordinates and changes only the view state
// of the active document (nothing enters the history).
//
// Threading: GUI thread only. The facade pointer is not owned.

#include "canvex/ICXTool.h"

class Glidepan : public ICXTool {
 public:
  Glidepan();
  ~Glidepan() override;

  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_WINDOW_POS; }
  void OnDraw(HDC) override {}
  void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseRButtonDown(unsigned, POINT*) override {}
  void OnMouseRButtonUp(unsigned, POINT*) override {}
  cv::Mat GetButtonImg() override;

 private:
  // Last pointer position, window coordinates, kept whole: a pen's positions
  // have fractions, and dropping them at each step let the view creep ahead.
  double m_BeforeX = 0;
  double m_BeforeY = 0;
};
