// One channel's data: a compression word, then raw rows or PackBits rows.

#include <string>
#include <vector>

#include "PsdReaderParts.h"
#include "PsdRle.h"

namespace psd {

namespace {

// A PackBits packet of 2 bytes yields at most 128 bytes.
constexpr uint64_t kMaxPackBitsGain = 64;

}  // namespace

// Leaves the reader exactly `length` bytes past the start on every normal return. The sides must
// not be negative and must fit int32_t, as they are cast unchecked.
void ReadChannel(PsdByteReader& r, uint64_t length, int64_t width, int64_t height,
                 PsdPlane& plane, const std::string& what) {
  uint64_t start = r.Position();
  // Tested before the addition, so a huge length cannot wrap `end`.
  if (length > r.Remaining()) ThrowMalformed(what + ": channel data runs past the end of the file");
  uint64_t end = start + length;
  uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // An empty channel may have any length, even 0; the plane is left untouched.
  if (area == 0) {
    r.SeekTo(end, "channel data");
    return;
  }
  if (length < 2) ThrowMalformed(what + ": channel data of " + std::to_string(length) + " bytes");
  uint16_t compression = r.U16("channel compression");
  uint64_t payload = length - 2;
  auto w = static_cast<int32_t>(width);
  auto h = static_cast<int32_t>(height);

  if (compression == 0) {
    if (payload < area) ThrowMalformed(what + ": raw channel data is shorter than the layer");
    plane.SizeForOverwrite(w, h);
    try {
      r.Read(plane.data.data(), area, "raw channel data");
    } catch (...) {
      plane = PsdPlane{};  // no unread bytes stay behind
      throw;
    }
  } else if (compression == 1) {
    uint64_t table = 2 * static_cast<uint64_t>(height);
    if (payload < table) ThrowMalformed(what + ": PackBits row table runs past the channel data");
    std::vector<uint16_t> row_bytes(static_cast<size_t>(h));
    uint64_t packed_total = 0;
    for (uint16_t& n : row_bytes) {
      n = r.U16("PackBits row length");
      packed_total += n;
    }
    // The subtraction cannot wrap, as payload was checked against table above.
    if (packed_total > payload - table) {
      ThrowMalformed(what + ": PackBits rows run past the channel data");
    }
    // Refuses impossible sizes before the plane is allocated: 1000 x 1000 pixels need at least
    // 1000000 / 64 = 15625 packed bytes.
    if (area > packed_total * kMaxPackBitsGain) {
      ThrowMalformed(what + ": PackBits data is too short for the layer");
    }
    PsdBytes packed(static_cast<size_t>(packed_total));
    r.Read(packed.data(), packed.size(), "PackBits channel data");
    plane.SizeForOverwrite(w, h);  // UnpackRow writes every byte of each row
    size_t offset = 0;
    for (int32_t y = 0; y < h; ++y) {
      // Each row starts where the stated lengths before it add up to, so offset never passes
      // packed_total.
      UnpackRow(packed.data() + offset, row_bytes[y], plane.Row(y), w);
      offset += row_bytes[y];
    }
  } else if (compression == 2 || compression == 3) {
    ThrowUnsupported(what + ": ZIP-compressed channel data is not supported");
  } else {
    ThrowMalformed(what + ": unknown channel compression " + std::to_string(compression));
  }
  // Skips bytes left over after the rows, so the next read starts at the right place.
  r.SeekTo(end, "channel data");
}

}  // namespace psd
