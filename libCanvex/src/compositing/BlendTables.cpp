// Fills the soft-light table at library load.
#include "compositing/BlendTables.h"

#include "compositing/BlendRules.h"

namespace cx::compositing {

namespace {

alignas(64) uint8_t g_tables[kBlendTableCount][kBlendTableBytes];

struct TableFiller {
  TableFiller() {
    for (int t = 0; t < 256; ++t) {
      for (int b = 0; b < 256; ++b) {
        // Top 2 over base 5 lands at 517; the last index, 65535, leaves the four padding bytes
        // zero.
        const int i = t * 256 + b;
        g_tables[kTableSoftLight][i] = static_cast<uint8_t>(BlendSoftLight(b, t));
      }
    }
  }
};

// Filled during dynamic initialisation; until then the pointer in g_blend_tables is already valid
// but the table reads as zeros.
const TableFiller g_filler;

}  // namespace

const uint8_t* const g_blend_tables[kBlendTableCount] = {g_tables[kTableSoftLight]};

}  // namespace cx::compositing
