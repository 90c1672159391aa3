#pragma once
// Tables of the kernels, filled once when the library loads and read-only
// after that (safe from any thread):
// - one byte per (top, base) pair for soft light, whose channel rule raises
//   to a power, filled from the scalar rule of BlendRules.h, so it gives
//   exactly its results;
// - the integer reciprocals of the result alphas, with which the vector rows
//   divide by an alpha exactly (DivideByAlpha).

#include <cstdint>

namespace cx::compositing {

enum BlendTableId { kTableSoftLight, kBlendTableCount };

// g_blend_tables[id][t * 256 + b]; four bytes of padding at the end, so a
// four-byte read at any index stays inside.
inline constexpr int kBlendTableBytes = 256 * 256 + 4;
extern const uint8_t* const g_blend_tables[kBlendTableCount];

// g_alpha_reciprocals[a] = ceil(2^24 / a) for a = 1..255 (0 for a = 0):
// floor(x * r / 2^24) = floor(x / a) for every x < 256 * a.
extern const uint32_t* const g_alpha_reciprocals;

}  // namespace cx::compositing
