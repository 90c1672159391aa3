#pragma once
// Reading Photoshop brush files (".abr") of versions 1, 2 and 6 into grey
// brush pictures. Pure parsing over bytes in memory: no alerts, no brushes;
// CXBrushIO turns the result into image brushes and user messages.
//
// Layout (big-endian): a 16-bit version. Versions 1 and 2: a 16-bit brush
// count, then records of a 16-bit type and a 32-bit size; sampled records
// (type 2) hold 6 bytes of spacing data, for version 2 a UCS-2 name (32-bit
// character count, then the characters), 9 more bytes, the bounds top, left,
// bottom, right (32 bits each), the depth (16 bits), the compression (8 bits)
// and the pixels. Version 6: a 16-bit sub-version (1 or 2) and "8BIM" sections
// (key, 32-bit length, data); the "samp" section holds samples of a 32-bit
// length (padded to 4), 47 (sub-version 1) or 301 (2) bytes of other data,
// then bounds, depth, compression and pixels as above. Pixels are raw, or
// PackBits rows after a table of 16-bit compressed row lengths.
//
// Everything read is checked against the bytes that remain: a short file, a
// negative or overlong length, an absurd size or an unknown depth makes the
// whole file fail (kCorrupt, with the field named).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace cxbrush {

enum class AbrStatus {
  kOk,             // pictures holds the samples in file order (possibly none)
  kBadVersion,     // a version other than 1, 2 and 6
  kBadSubVersion,  // version 6 with a sub-version other than 1 and 2
  kNoSamples,      // no sample to read
  kCorrupt,        // malformed; `field` names what was wrong
  kTooLarge,       // the pictures would decode to more pixels than the budget
};

struct AbrResult {
  AbrStatus status = AbrStatus::kOk;
  int version = 0;
  int sub_version = 0;
  std::string field;
  std::vector<cv::Mat> pictures;  // 8-bit grey, 255 where the brush paints
  // Samples whose PackBits data held more than their picture (the excess was
  // dropped; the picture is what fit).
  int overflowing_samples = 0;
  // Records for the log, in the order met: level (1 WARNING, 2 ERROR), text.
  std::vector<std::pair<int, std::string>> log;
};

// Limits on brush pictures from files: each picture, and all pictures of one
// file together (the decoded pixels a file may cost, whatever its size).
inline constexpr int kMaxBrushSide = 1 << 16;
inline constexpr int64_t kMaxBrushPixels = int64_t{1} << 26;
inline constexpr int64_t kMaxBrushFilePixels = int64_t{1} << 28;

// Reads the file's pictures, each decoded once into the picture it becomes;
// a file whose pictures together exceed `budget` pixels gives kTooLarge
// (checked before each picture is allocated).
AbrResult ParseAbr(const uint8_t* data, std::size_t size, int64_t budget = kMaxBrushFilePixels);

// Decodes PackBits rows (the TIFF run-length scheme) into `out`, which holds
// `height` rows of `row_bytes` bytes. The reader starts at the table of 16-bit
// row lengths (a row of length 0 or less has no data); decoded bytes are
// placed one after another across the rows. True when the data held more
// than `out` takes (the excess is dropped). Throws BrushFormatError when the
// data ends early.
class ByteReader;
bool DecodePackBitsRows(ByteReader& r, int height, std::size_t row_bytes, uint8_t* out);

}  // namespace cxbrush
