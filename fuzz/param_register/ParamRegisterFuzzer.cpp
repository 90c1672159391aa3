// Feeds arbitrary bytes to the parameter register reader as its file.
// Run: build-fuzz/fuzz/fuzz_param_register fuzz/corpus/param_register
#include <cstddef>
#include <cstdint>

#include "ConfigFileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckParamRegisterFile(data, size);
  return 0;
}
