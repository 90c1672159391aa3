// Unpacks arbitrary bytes into an output of a size taken from the input, in
// exact-size heap buffers so that ASan sees any access beyond them; then
// packs the same bytes and checks that they unpack to themselves.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "canvex/PackBits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int dst_len = (data[0] << 4) | (data[1] & 0x0F);
  const std::vector<char> src(data + 2, data + size);
  std::vector<char> dst(static_cast<size_t>(dst_len));
  const int r = decode_rle(src.data(), static_cast<unsigned>(src.size()), dst_len, dst.data());
  if (r < 0 || (r > dst_len && static_cast<size_t>(r) > src.size())) std::abort();

  if (src.size() > 30000) return 0;
  std::vector<char> packed(2 * src.size());
  unsigned short n = 0;
  encode_rle(src.data(), static_cast<int>(src.size()), packed.data(), &n);
  packed.resize(n);
  std::vector<char> back(src.size());
  if (decode_rle(packed.data(), n, static_cast<int>(back.size()), back.data()) != static_cast<int>(back.size()))
    std::abort();
  if (back != src) std::abort();
  return 0;
}
