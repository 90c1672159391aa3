// Fills the blend tables at library load.
#include "compositing/BlendTables.h"

#include "compositing/BlendRules.h"

namespace cx::compositing {

alignas(64) uint8_t g_blend_tables[kBlendTableCount][256 * 256];

namespace {

struct TableFiller {
  TableFiller() {
    for (int t = 0; t < 256; ++t) {
      for (int b = 0; b < 256; ++b) {
        const int i = t * 256 + b;
        g_blend_tables[kTableBurn][i] = static_cast<uint8_t>(BlendBurn(b, t));
        g_blend_tables[kTableDodge][i] = static_cast<uint8_t>(BlendDodge(b, t));
        g_blend_tables[kTableHardLight][i] = static_cast<uint8_t>(BlendHardLight(b, t));
        g_blend_tables[kTableOverlay][i] = static_cast<uint8_t>(BlendOverlay(b, t));
        g_blend_tables[kTableSoftLight][i] = static_cast<uint8_t>(BlendSoftLight(b, t));
      }
    }
  }
};

const TableFiller g_filler;

}  // namespace
}  // namespace cx::compositing
