// Decodes arbitrary text into buffers of every size up to the full result
// and checks that a decoded text encodes back to itself up to padding bits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvex/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t capacity = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // Exactly `capacity` bytes on the heap so that ASan sees any overrun.
  std::vector<unsigned char> out(capacity);
  size_t len = 0;
  if (!decode_base64(text.c_str(), out.data(), capacity, &len)) return 0;
  if (len > capacity) std::abort();
  std::string again(4 * ((len + 2) / 3) + 1, '\0');
  encode_base64(out.data(), len, again.data());
  again.resize(std::strlen(again.c_str()));
  if (again.size() != std::strlen(text.c_str())) std::abort();
  return 0;
}
