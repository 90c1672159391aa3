#pragma once
// The kernels' inline code is compiled once per instruction set: the
// baseline (SSE2) translation units and one built with AVX2. Inline functions
// and templates of the kernel headers live in an inline namespace named per
// build, so the linker never merges an AVX2-compiled copy with the baseline
// one (which would run AVX2 instructions on processors without them). Code
// outside names them as cx::compositing::X all the same. Data (the tables)
// lives outside that namespace: one copy, shared.
#ifndef CX_KERNEL_NS
#define CX_KERNEL_NS isa_baseline
#endif

// For the helpers that run once per group of pixels: they must melt into the
// row's loop (a call per group, through the shared library's symbol table,
// would cost more than the arithmetic).
#define CX_KERNEL_INLINE inline __attribute__((always_inline))
