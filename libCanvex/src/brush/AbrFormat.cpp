/*
 * Turns the bytes of a brush file into 8-bit pictures plus a status. ParseAbr reads the version
 * and hands its one reader to ParseV12 or ParseV6. Both walk their records and, for each picture,
 * go through ReadBounds and Extent to ReadPixels, which unpacks either raw samples or the rows of
 * DecodePackBitsRows. Helpers report malformed data by throwing; ParseAbr alone catches, so a
 * failure deep in one record ends the whole parse. The pixel count lives in ParseAbr and travels
 * by reference, so the budget spans the file rather than one picture.
 */
#include "brush/AbrFormat.h"

#include <cstring>
#include <stdexcept>

#include "canvex/PackBits.h"

#include "brush/ByteReader.h"
#include "brush/CxbFormat.h"

namespace cxbrush {

namespace {

// Applies to versions 1 and 2 only: a wider picture is skipped with a warning, while the other
// size limits fail the whole file.
constexpr int kMaxV12Width = 16384;

// Thrown when the pictures of a file would decode to more than the budget.
class BudgetExceeded : public std::runtime_error {
 public:
  BudgetExceeded() : std::runtime_error("decoded pixels") {}
};

// Pixel data of `width` x `height` at `bits` per pixel, decoded straight into
// the 8-bit picture the brush will keep. `used` counts the pixels of the file
// so far; a picture that would take it past the budget is not allocated.
cv::Mat ReadPixels(ByteReader& r, int width, int height, int bits, uint8_t compression, AbrResult& res,
                   int64_t& used, int64_t budget) {
  if (bits != 8 && bits != 16) throw BrushFormatError("bits per pixel");
  if (width <= 0 || width > kMaxBrushSide) throw BrushFormatError("width");
  if (height <= 0 || height > kMaxBrushSide) throw BrushFormatError("height");
  // Widened before multiplying, because two sides of 65536 give 2^32, which overflows an int.
  const int64_t pixels = int64_t{width} * height;
  if (pixels > kMaxBrushPixels) throw BrushFormatError("picture size");
  // Checked before the allocation and before used grows. With the default budget of 2^28, four
  // pictures of 2^26 pixels fit and a fifth throws.
  if (used + pixels > budget) throw BudgetExceeded();
  used += pixels;
  const std::size_t bytes_per_pixel = static_cast<std::size_t>(bits / 8);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bytes_per_pixel;
  const std::size_t count = static_cast<std::size_t>(pixels);

  // Zeroed because PackBits data may end before the picture is full; the pixels it never reaches
  // then stay 0.
  cv::Mat pic(height, width, CV_8UC1, cv::Scalar(0));
  std::vector<uint8_t> wide;  // 16-bit samples before scaling
  uint8_t* target = pic.data;
  if (bits == 16) {
    wide.assign(count * 2, 0);
    target = wide.data();
  }
  // Zero means raw samples; every other value is decoded as PackBits.
  if (compression == 0) {
    std::memcpy(target, r.Take(count * bytes_per_pixel, "pixel data"), count * bytes_per_pixel);
  } else if (DecodePackBitsRows(r, height, row_bytes, target)) {
    ++res.overflowing_samples;
  }
  if (bits == 16) Scale16To8(wide.data(), count, true, pic.data);
  return pic;
}

struct Bounds {
  int32_t top, left, bottom, right;
};

Bounds ReadBounds(ByteReader& r) {
  Bounds b;
  b.top = static_cast<int32_t>(r.BE32("top"));
  b.left = static_cast<int32_t>(r.BE32("left"));
  b.bottom = static_cast<int32_t>(r.BE32("bottom"));
  b.right = static_cast<int32_t>(r.BE32("right"));
  return b;
}

// Width or height of a bounds pair; absurd differences count as malformed.
int Extent(int32_t lo, int32_t hi, const char* field) {
  // The difference is taken in 64 bits: -2000000000 to 2000000000 is 4000000000, too much for an
  // int32_t. Bounds are half-open, so top 10 and bottom 60 give a height of 50.
  int64_t d = int64_t{hi} - lo;
  if (d <= 0 || d > kMaxBrushSide) throw BrushFormatError(field);
  return static_cast<int>(d);
}

void ParseV12(ByteReader& r, AbrResult& res, int64_t& used, int64_t budget) {
  uint16_t count = r.BE16("brush count");  // unsigned: 40000 means 40000
  if (count == 0) {
    res.status = AbrStatus::kNoSamples;
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    uint16_t type = r.BE16("brush type");
    uint32_t size = r.BE32("brush record size");
    if (size > 0x7FFFFFFFu) throw BrushFormatError("brush record size");
    const std::size_t start = r.pos();
    ByteReader rec = r.Sub(size, "brush record size");
    if (type == 1) continue;  // computed brushes yield no picture
    if (type != 2) {
      res.log.emplace_back(1, "unknown brush type, skipping");
      continue;
    }
    rec.Skip(6, "sampled brush header");
    if (res.version == 2) {
      // The UCS-2 name other programs write between the spacing and the bounds.
      uint32_t chars = rec.BE32("brush name length");
      // Dividing the remaining bytes, instead of doubling chars, keeps a huge count from wrapping
      // round where size_t has 32 bits.
      if (chars > rec.remaining() / 2) throw BrushFormatError("brush name length");
      rec.Skip(std::size_t{chars} * 2, "brush name");
    }
    rec.Skip(9, "sampled brush header");
    Bounds b = ReadBounds(rec);
    int bits = rec.BE16("bits per pixel");
    uint8_t compression = rec.U8("compression");
    // Worked out ahead of Extent so that a width of 70000 skips just this record; Extent would
    // throw and lose the file. Zero and negative widths still reach Extent and fail there.
    int64_t width = int64_t{b.right} - b.left;
    if (width > kMaxV12Width) {
      res.log.emplace_back(1, "wide brushes not supported");
      continue;
    }
    int w = Extent(b.left, b.right, "width");
    int h = Extent(b.top, b.bottom, "height");
    res.pictures.push_back(ReadPixels(rec, w, h, bits, compression, res, used, budget));
    // Goes by the bytes consumed, not the declared size: a record of size 1000 whose pixels end
    // after 900 bytes is followed at start + 900.
    r.Seek(start + rec.pos(), "brush record");  // the next record follows the pixels
  }
}

// Walks "8BIM" sections from the reader's position to the one with `key`;
// true with the reader after the key.
bool ReachSection(ByteReader& r, const char* key, AbrResult& res) {
  // Nothing at all after the sub-version returns false without a log record; running out after a
  // skipped section logs an error.
  if (r.at_end()) return false;
  for (;;) {
    if (r.remaining() < 4) {
      res.log.emplace_back(2, "Cannot read 8BIM tag");
      return false;
    }
    if (std::memcmp(r.Take(4, "8BIM tag"), "8BIM", 4) != 0) {
      res.log.emplace_back(2, "Start tag not 8BIM");
      return false;
    }
    if (r.remaining() < 4) {
      res.log.emplace_back(2, "Cannot read 8BIM tag name");
      return false;
    }
    if (std::memcmp(r.Take(4, "8BIM tag name"), key, 4) == 0) return true;
    uint32_t len = r.BE32("section length");
    if (len > 0x7FFFFFFFu) throw BrushFormatError("section length");
    r.Skip(len, "section length");
  }
}

std::size_t PaddedLength(uint32_t len) {
  if (len > 0x7FFFFFFFu) throw BrushFormatError("sample length");
  // Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
  return (static_cast<std::size_t>(len) + 3) & ~std::size_t{3};
}

void ParseV6(ByteReader& r, AbrResult& res, int64_t& used, int64_t budget) {
  res.sub_version = r.BE16("sub-version");
  if (res.sub_version != 1 && res.sub_version != 2) {
    res.status = AbrStatus::kBadSubVersion;
    return;
  }
  if (!ReachSection(r, "samp", res)) {
    res.status = AbrStatus::kNoSamples;
    return;
  }
  uint32_t section_len = r.BE32("samp section length");
  if (section_len > 0x7FFFFFFFu) throw BrushFormatError("samp section length");
  ByteReader section = r.Sub(section_len, "samp section length");

  // Count first: a sample whose length runs past the section spoils the file.
  std::size_t count = 0;
  // The scan runs on a copy, so section still stands at the first sample for the decoding loop
  // below.
  for (ByteReader scan = section; !scan.at_end(); ++count) {
    uint32_t len = scan.BE32("sample length");
    std::size_t padded = PaddedLength(len);
    if (len > scan.remaining()) throw BrushFormatError("sample length");
    // The last sample may lack its padding: length 5 with 6 bytes left would seek to 8, so the
    // target is held at the section's end.
    scan.Seek(std::min(scan.pos() + padded, scan.end()), "sample length");
  }
  if (count == 0) {
    res.status = AbrStatus::kNoSamples;
    return;
  }
  const std::size_t header_skip = res.sub_version == 1 ? 47 : 301;
  for (std::size_t i = 0; i < count; ++i) {
    uint32_t len = section.BE32("sample length");
    std::size_t padded = PaddedLength(len);
    if (len > section.remaining()) throw BrushFormatError("sample length");
    // Fixed before the sample is read, so bytes left over after its pixels cannot shift the next
    // one.
    const std::size_t next = std::min(section.pos() + padded, section.end());
    ByteReader sample = section.Sub(len, "sample length");
    sample.Skip(header_skip, "sample header");
    Bounds b = ReadBounds(sample);
    int bits = sample.BE16("bits per pixel");
    uint8_t compression = sample.U8("compression");
    int w = Extent(b.left, b.right, "width");
    int h = Extent(b.top, b.bottom, "height");
    res.pictures.push_back(ReadPixels(sample, w, h, bits, compression, res, used, budget));
    section.Seek(next, "sample length");
  }
}

}  // namespace

bool DecodePackBitsRows(ByteReader& r, int height, std::size_t row_bytes, uint8_t* out) {
  // Each row needs a 2-byte table entry, so an impossible height is refused before the table is
  // allocated.
  if (static_cast<std::size_t>(height) > r.remaining() / 2) throw BrushFormatError("packbits row lengths");
  std::vector<int16_t> lengths(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) lengths[y] = static_cast<int16_t>(r.BE16("packbits row length"));
  const std::size_t total = row_bytes * static_cast<std::size_t>(height);
  std::size_t filled = 0;
  bool overflow = false;
  for (int y = 0; y < height; ++y) {
    // Leaves filled alone, so no blank row appears and the next row's bytes move up into its
    // place.
    if (lengths[y] <= 0) continue;  // contributes nothing
    const std::size_t len = static_cast<std::size_t>(lengths[y]);
    // The limit is the rest of the picture, not of the row, so a long row runs on into the next.
    // Take runs even when out is full, which keeps the reader moving to the end of the pixel data.
    const PackBitsResult row = PackBitsDecode(r.Take(len, "packbits row"), len, out + filled, total - filled);
    filled += row.written;
    // Two signs of excess: a packet cut by the end of out, or whole packets left unread because
    // out was already full. Input that merely ends inside a packet does not count.
    if (row.dropped > 0 || (row.read < len && !row.truncated)) overflow = true;
  }
  return overflow;
}

AbrResult ParseAbr(const uint8_t* data, std::size_t size, int64_t budget) {
  AbrResult res;
  ByteReader r(data, size);
  int64_t used = 0;
  try {
    res.version = static_cast<int16_t>(r.BE16("version"));
    if (res.version == 1 || res.version == 2) {
      ParseV12(r, res, used, budget);
    } else if (res.version == 6) {
      ParseV6(r, res, used, budget);
    } else {
      res.status = AbrStatus::kBadVersion;
    }
  } catch (const BrushFormatError& e) {
    res.status = AbrStatus::kCorrupt;
    res.field = e.what();
    // Pictures decoded before the error go too, so a failed file never yields part of its brushes;
    // the log records stay.
    res.pictures.clear();
  } catch (const BudgetExceeded&) {
    res.status = AbrStatus::kTooLarge;
    res.pictures.clear();
  }
  // Reached when every record of a version 1 or 2 file was skipped.
  if (res.status == AbrStatus::kOk && res.pictures.empty()) res.status = AbrStatus::kNoSamples;
  return res;
}

}  // namespace cxbrush
