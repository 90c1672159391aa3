#pragma once
// PackBits rows for the Photoshop channels, through the engine's shared
// codec (decode_rle / encode_rle).
//
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PsdDocument.h"

namespace psd {

// Unpacks one row into `row` and writes every one of its `width` bytes:
// those the packed data does not reach become 0.
void UnpackRow(const uint8_t* packed, size_t packed_len, uint8_t* row, int32_t width);

// Packs `rows` rows of `width` bytes, `stride` bytes apart, and appends them
// to `out` (their packed lengths to its row table). A packed row takes at
// most width + ceil(width / 128) + 1 bytes, so rows up to 30000 bytes fit
// the format's 16-bit row counts.
void PackRows(const uint8_t* first, size_t stride, int32_t width, int32_t rows, PsdPackedChannel& out);

}  // namespace psd
