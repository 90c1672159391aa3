// Feeds arbitrary bytes to the key map reader as its file.
// Run: build-fuzz/fuzz/fuzz_keymap fuzz/corpus/keymap
#include <cstddef>
#include <cstdint>

#include "ConfigFileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckKeyMapFile(data, size);
  return 0;
}
