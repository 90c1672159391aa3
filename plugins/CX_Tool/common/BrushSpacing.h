#pragma once
// The re-sampling step of the brush-driven tools: the selected brush's dab
// spacing at the sample, at least 1.0; 1.0 without a facade, a sample or a
// selected brush.
//
// Threading: GUI thread (the brush has no lock).

#include "canvex/InputData.h"

class CXBrush;
class Canvex;

double BrushDabSpacing(const Canvex* canvex, const _CX_INPUT_DATA* lpd);

// Lets the brush's next dab be drawn wherever it falls, whatever the spacing:
// every stroke starts with a dab. The brush's cleared position (-1000, -1000)
// is not far enough for that: a brush whose step is longer than its way from
// there (a large radius at a wide spacing) lost the first dab of every stroke
// begun near the canvas's top-left corner, and a click there painted nothing.
void ForgetLastDab(CXBrush& brush);
