#pragma once
// Writes a PsdDocument as an 8-bit RGB Photoshop document (version 1) that
// other programs read: PackBits channels, section-divider blocks for groups,
// the full layer name as Unicode beside the cp932 Pascal name, user masks
// with their own rectangle, and the merged image with its transparency as a
// fourth channel.
//
// The file is written to a temporary file beside `path` and renamed over it
// only when every write succeeded; on failure `path` is untouched, the
// result is false and `error` says why. Records must be consistent (planes
// of their rectangle's size or four packed channels of its height, groups
// closed in order); an inconsistent document is refused before anything is
// written. A group's mask goes on its own (closing) record. Channels given
// packed are written as they are; planes are packed here.
//
// A document whose layer section would not fit the format's 32-bit length
// fields is refused, like an inconsistent one, before the file is created;
// the test set its own limit through `limits`.
//
// One call per file on any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PsdDocument.h"

namespace psd {

struct PsdWriteLimits {
  // The largest layer section (records, channel data and the global mask
  // information, after its length field) a file may hold.
  uint64_t max_layer_section = 0xFFFFFFFFu;
};

bool WritePsdFile(const std::string& path, const PsdDocument& doc, std::string* error,
                  const PsdWriteLimits& limits = {});

// Packs `rows` rows of the merged image (`width` bytes of each plane,
// `stride` bytes from one row to the next) and appends them to `out`'s four
// channels (red, green, blue, alpha; `out` is given four if it has fewer), as
// the file stores them: beside layers (`beside_layers`) the colour is
// blended with white by the transparency, as Photoshop stores it and other
// readers expect. Called band after band, it packs the image in pieces.
void PackMergedRows(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* alpha,
                    size_t stride, int32_t width, int32_t rows, bool beside_layers,
                    std::vector<PsdPackedChannel>& out);

}  // namespace psd
