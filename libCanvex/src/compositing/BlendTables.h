#pragma once
// Lookup tables of the blend modes whose channel rule needs a division or pow:
// one byte per (top, base) pair, filled once when the library loads from the
// scalar formulas of BlendRules.h, so they give exactly those results.
// Read-only after load: safe from any thread.

#include <cstdint>

namespace cx::compositing {

enum BlendTableId { kTableBurn, kTableDodge, kTableHardLight, kTableOverlay, kTableSoftLight,
                    kBlendTableCount };

// g_blend_tables[id][t * 256 + b]
extern uint8_t g_blend_tables[kBlendTableCount][256 * 256];

inline uint8_t TableBlend(BlendTableId id, int b, int t) { return g_blend_tables[id][t * 256 + b]; }

}  // namespace cx::compositing
