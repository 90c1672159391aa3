// Reads arbitrary bytes as a native layered document (see PvdFileChecks.h).
#include <cstddef>
#include <cstdint>

#include "PvdFileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One input in 256 also goes through the writer and back.
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) sum += data[i];
  CheckPvdFile(data, size, (sum & 255) == 0);
  return 0;
}
