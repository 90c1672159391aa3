// The AVX2 level of the layer laid over the checkerboard (CheckerRows.h).
// Built with AVX2 and FMA enabled and its own kernel namespace (see
// KernelNamespace.h); reached only through kAvx2NormOverPattern.
#include "compositing/CheckerRows.h"
#include "compositing/IsaAvx2.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "CheckerRowsAvx2.cpp must be built with AVX2 and FMA enabled"
#endif

namespace cx::compositing {

const PatternPieceFn kAvx2NormOverPattern = &NormOverPattern<IsaAvx2>;

}  // namespace cx::compositing
