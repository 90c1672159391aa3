#include "PsdRle.h"

#include <cstring>

#include "canvex/PackBits.h"

namespace psd {

void UnpackRow(const uint8_t* packed, size_t packed_len, uint8_t* row, int32_t width) {
  // The codec reads at most 65535 packed bytes, which always covers a row of
  // a version-1 document; longer counts only come with damaged files.
  unsigned int len = packed_len > 0xFFFF ? 0xFFFFu : static_cast<unsigned int>(packed_len);
  const PackBitsResult r = PackBitsDecodeRow(reinterpret_cast<const char*>(packed), len, width,
                                             reinterpret_cast<char*>(row));
  // Unpacking writes a prefix of the row; a short or damaged row ends in 0.
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (r.written < w) std::memset(row + r.written, 0, w - r.written);
}

void PackRows(const uint8_t* first, size_t stride, int32_t width, int32_t rows, PsdPackedChannel& out) {
  // The codec asks for room of twice the input; each row is packed there and
  // only its packed bytes are appended.
  PsdBytes room(2 * static_cast<size_t>(width));
  for (int32_t y = 0; y < rows; ++y) {
    const size_t n = PackBitsEncode(reinterpret_cast<const char*>(first + y * stride), static_cast<size_t>(width),
                                    reinterpret_cast<char*>(room.data()));
    out.row_lengths.push_back(static_cast<uint16_t>(n));
    out.bytes.insert(out.bytes.end(), room.data(), room.data() + n);
  }
}

}  // namespace psd
