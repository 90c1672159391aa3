// The AVX2 level of a layer laid over opaque base rows (OpaqueBaseRows.h).
// Built with AVX2 and FMA enabled and its own kernel namespace (see
// KernelNamespace.h); reached only through kAvx2NormOverBase.
#include "compositing/IsaAvx2.h"
#include "compositing/OpaqueBaseRows.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "OpaqueBaseRowsAvx2.cpp must be built with AVX2 and FMA enabled"
#endif

namespace cx::compositing {

const OverBasePieceFn kAvx2NormOverBase = &NormOverBase<IsaAvx2>;

}  // namespace cx::compositing
