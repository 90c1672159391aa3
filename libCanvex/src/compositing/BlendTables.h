#pragma once
// The soft-light table of the kernels: one byte per (top, base) pair, filled
// once when the library loads from the scalar rule of BlendRules.h (a power
// per pair), so it gives exactly its results. Read-only after that, safe from
// any thread.

#include <cstdint>

namespace cx::compositing {

enum BlendTableId { kTableSoftLight, kBlendTableCount };

// g_blend_tables[id][t * 256 + b]; four bytes of padding at the end, so a
// four-byte read at any index stays inside.
inline constexpr int kBlendTableBytes = 256 * 256 + 4;
extern const uint8_t* const g_blend_tables[kBlendTableCount];

}  // namespace cx::compositing
