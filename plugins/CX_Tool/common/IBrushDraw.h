#pragma once
// The base of the brush-driven tools (the brush tool and the selection
// eraser): the facade smooths and re-samples their left-button points at the
// selected brush's dab spacing, points arrive in document coordinates, the
// view shows the brush cursor while one is selected, the brush selection is
// kept in the parameter register under the tool's module name, and a right
// click opens the brush-size popup.
//
// Stored selections are checked against the current lists: an index outside
// them (only an altered parameter file holds one) is ignored.
//
// Threading: GUI thread only. The facade pointer is not owned.

#include <string>

#include "canvex/ICXTool.h"

class IBrushDraw : public ICXTool {
 public:
  bool isRevise() override { return true; }
  // The selected brush's dab spacing at the sample, at least 1.0; 1.0
  // without a facade or a selected brush.
  double GetReviseStepSize(_CX_INPUT_DATA* lpd) override;
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
  void OnDraw(HDC) override {}
  void OnMouseRButtonDown(unsigned, POINT*) override {}
  void OnMouseRButtonUp(unsigned nFlags, POINT* point) override;
  void OnSelect() override;
  void OnNeutral() override;

 protected:
  // A decimal int stored under the tool's module name; false when absent or
  // not a whole decimal number.
  bool ReadIntParam(const char* key, int* value) const;
  void WriteIntParam(const char* key, int value);
};
