// One instance of every row kernel per layer mode, and the table that finds
// them by blend code.
#include "compositing/BlendModes.h"
#include "compositing/RowDispatch.h"

namespace cx::compositing {

namespace {

bool g_force_scalar_rows = false;

template <class Mode>
constexpr LayerModeRows kRows = {&BlendSynthRow<Mode, false>, &BlendSynthRow<Mode, true>,
                                 &BltSynthRow<Mode>};

}  // namespace

void SetForceScalarRows(bool force) { g_force_scalar_rows = force; }
bool ForceScalarRows() { return g_force_scalar_rows; }

const LayerModeRows* FindLayerModeRows(SynthFourCC code) {
  const LayerModeRows* rows = nullptr;
  VisitLayerMode(code, [&]<class Mode>() { rows = &kRows<Mode>; });
  return rows;
}

}  // namespace cx::compositing
