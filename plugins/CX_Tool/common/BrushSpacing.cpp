#include "BrushSpacing.h"

#include <limits>

#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"

double BrushDabSpacing(const Canvex* canvex, const _CX_INPUT_DATA* lpd) {
  if (!canvex || !lpd) return 1.0;
  std::shared_ptr<CXBrush> brush = canvex->GetSelectBrush();
  if (!brush) return 1.0;
  _BRUSH_CTRL c;
  brush->GetBrushCtrl(&c, lpd);
  return c.step > 1.0 ? c.step : 1.0;  // also 1.0 for NaN
}

void ForgetLastDab(CXBrush& brush) {
  // Infinitely far: every distance to it exceeds any step.
  constexpr double kFar = -std::numeric_limits<double>::infinity();
  brush.SetPrevDrawPt(kFar, kFar);
}
