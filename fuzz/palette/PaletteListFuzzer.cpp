// Feeds arbitrary bytes to the palette list reader as its file.
// Run: build-fuzz/fuzz/fuzz_palette_list fuzz/corpus/palette
#include <cstddef>
#include <cstdint>

#include "PaletteListCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckPaletteListFile(data, size);
  return 0;
}
