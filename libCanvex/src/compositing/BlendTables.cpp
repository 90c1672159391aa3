// Fills the kernels' tables at library load.
#include "compositing/BlendTables.h"

#include "compositing/BlendRules.h"

namespace cx::compositing {

namespace {

alignas(64) uint8_t g_tables[kBlendTableCount][kBlendTableBytes];
alignas(64) uint32_t g_reciprocals[256];

struct TableFiller {
  TableFiller() {
    for (int t = 0; t < 256; ++t) {
      for (int b = 0; b < 256; ++b) {
        const int i = t * 256 + b;
        g_tables[kTableSoftLight][i] = static_cast<uint8_t>(BlendSoftLight(b, t));
      }
    }
    for (int a = 1; a < 256; ++a) g_reciprocals[a] = ((1u << 24) + static_cast<uint32_t>(a) - 1) / a;
  }
};

const TableFiller g_filler;

}  // namespace

const uint8_t* const g_blend_tables[kBlendTableCount] = {g_tables[kTableSoftLight]};
const uint32_t* const g_alpha_reciprocals = g_reciprocals;

}  // namespace cx::compositing
