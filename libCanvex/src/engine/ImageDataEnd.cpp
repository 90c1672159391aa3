#include "engine/ImageDataEnd.h"

#include <cstring>

namespace cx::codec {
namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kTem = 0x01;

// Markers that stand alone, without a length and a segment after them: the
// start of the image, the arithmetic coder's TEM and the restart markers
// within a scan's data.
bool StandsAlone(uint8_t marker) { return marker == kSoi || marker == kTem || (marker >= 0xD0 && marker <= 0xD7); }

// Finds the next marker at or after `pos`: its code in `marker`, `pos` just
// after the code. False when the data ends first. As libjpeg does, bytes
// before the marker are passed over (the entropy-coded data of a scan, or
// stray bytes) and so are fill bytes 0xFF and a stuffed 0xFF00.
bool NextMarker(const uint8_t* d, std::size_t size, std::size_t& pos, uint8_t& marker) {
  while (pos < size) {
    const void* ff = std::memchr(d + pos, 0xFF, size - pos);
    if (ff == nullptr) return false;
    pos = static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - d) + 1;
    while (pos < size && d[pos] == 0xFF) ++pos;
    if (pos >= size) return false;
    if (d[pos++] != 0x00) {
      marker = d[pos - 1];
      return true;
    }
  }
  return false;
}

}  // namespace

bool JpegEndsEarly(const uint8_t* d, std::size_t size) {
  if (d == nullptr || size < 2 || d[0] != 0xFF || d[1] != kSoi) return false;
  std::size_t pos = 2;
  uint8_t marker = 0;
  while (NextMarker(d, size, pos, marker)) {
    if (marker == kEoi) return false;
    if (StandsAlone(marker)) continue;
    // A segment: its length counts its own two bytes. After a start of scan
    // the scan's data follows, up to the next marker.
    if (size - pos < 2) return true;
    const std::size_t length = (std::size_t{d[pos]} << 8) | d[pos + 1];
    if (length < 2) return false;  // damaged, not short: the decoder refuses it itself
    if (length > size - pos) return true;
    pos += length;
  }
  return true;
}

}  // namespace cx::codec
