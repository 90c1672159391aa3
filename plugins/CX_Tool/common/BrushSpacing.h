#pragma once
// The re-sampling step of the brush-driven tools: the selected brush's dab
// spacing at the sample, at least 1.0; 1.0 without a facade, a sample or a
// selected brush.
//
// Threading: GUI thread (the brush has no lock).

#include "canvex/InputData.h"

class Canvex;

double BrushDabSpacing(const Canvex* canvex, const _CX_INPUT_DATA* lpd);
