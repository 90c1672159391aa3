#pragma once
// Whether kernels outside the compositing rows (the dab stamp) take their
// AVX2 form. They follow the level the compositing rows use: the widest the
// processor runs, or the one CX_SIMD names, switched by tests and benchmarks
// together with the rows, so one switch compares every kernel's forms. Every
// form stores the same bytes.
//
// Threading: any thread.

bool UseAvx2Kernels();
