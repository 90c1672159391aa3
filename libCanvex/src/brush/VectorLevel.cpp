/*
 * Reports whether the active SIMD level is exactly AVX2.
 */
#include "canvex/VectorLevel.h"

#include "compositing/RowDispatch.h"

bool UseAvx2Kernels() { return cx::compositing::ActiveSimdLevel() == cx::compositing::SimdLevel::kAvx2; }
