#pragma once
// Whether an image file held in memory ends before its own structure does.
// Some decoders take a file cut short without complaint (libjpeg warns
// "premature end of data" and fills the rest of the picture with grey): such
// a file must be refused as damaged, or the user opens half a photo and may
// save it over the good original. Pure functions, any thread.

#include <cstddef>
#include <cstdint>

namespace cx::codec {

// True when the bytes are a JPEG file (they start with the start-of-image
// marker) that ends before its end-of-image marker. The walk follows the
// marker segments by their lengths (so an EXIF thumbnail inside APP1, with
// its own end-of-image marker, is skipped whole) and, after each
// start-of-scan, the entropy-coded data up to the next marker that is not a
// stuffed 0xFF00 or a restart marker. Bytes after the end-of-image marker are
// not looked at. False for any other kind of file.
bool JpegEndsEarly(const uint8_t* data, std::size_t size);

}  // namespace cx::codec
