#include "engine/ImageFileTags.h"

#include <cstring>
#include <string_view>

#include <opencv2/core.hpp>

namespace cx::codec {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;

uint32_t Get(const uint8_t* p, int bytes, bool big_endian) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint32_t b = p[big_endian ? i : bytes - 1 - i];
    v = (v << 8) | b;
  }
  return v;
}

// The value of a SHORT or LONG tag of a TIFF structure's first directory
// (byte order, 42, the offset of the directory, whose entries are searched);
// `missing` when the structure is damaged or has no such tag.
uint32_t TiffTag(const uint8_t* d, std::size_t size, uint16_t tag, uint32_t missing) {
  if (size < 8) return missing;
  bool big;
  if (d[0] == 'I' && d[1] == 'I') {
    big = false;
  } else if (d[0] == 'M' && d[1] == 'M') {
    big = true;
  } else {
    return missing;
  }
  if (Get(d + 2, 2, big) != 42) return missing;
  const uint32_t ifd = Get(d + 4, 4, big);
  if (ifd > size - 2) return missing;
  const uint32_t count = Get(d + ifd, 2, big);
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    if (entry + 12 > size) return missing;
    if (Get(d + entry, 2, big) != tag) continue;
    const uint32_t type = Get(d + entry + 2, 2, big);
    return type == 3 ? Get(d + entry + 8, 2, big) : type == 4 ? Get(d + entry + 8, 4, big) : missing;
  }
  return missing;
}

int FromTiff(const uint8_t* d, std::size_t size) {
  const uint32_t value = TiffTag(d, size, kOrientationTag, 1);
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// An EXIF block as stored in containers: a TIFF structure, some writers put
// "Exif\0\0" before it.
int FromExifBlock(const uint8_t* d, std::size_t size) {
  if (size >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0) return FromTiff(d + 6, size - 6);
  return FromTiff(d, size);
}

int FromJpeg(const uint8_t* d, std::size_t size) {
  std::size_t pos = 2;  // after the start-of-image marker
  while (pos + 4 <= size) {
    if (d[pos] != 0xFF) return 1;
    const uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return 1;  // end of image, start of scan
    const std::size_t length = Get(d + pos + 2, 2, true);
    if (length < 2 || pos + 2 + length > size) return 1;
    if (marker == 0xE1 && length >= 8 && std::memcmp(d + pos + 4, "Exif\0\0", 6) == 0) {
      return FromTiff(d + pos + 10, length - 8);
    }
    pos += 2 + length;
  }
  return 1;
}

bool IsPng(const uint8_t* d, std::size_t size) {
  return size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The data of a PNG file's first chunk of a type; null when it has none (or
// the file is damaged before it).
const uint8_t* PngChunk(const uint8_t* d, std::size_t size, std::string_view wanted, std::size_t* length) {
  std::size_t pos = 8;  // after the signature
  while (pos + 12 <= size) {
    const std::size_t chunk_length = Get(d + pos, 4, true);
    if (chunk_length > size - pos - 12) return nullptr;
    const std::string_view type(reinterpret_cast<const char*>(d + pos + 4), 4);
    if (type == wanted) {
      *length = chunk_length;
      return d + pos + 8;
    }
    if (type == "IEND") return nullptr;
    pos += 12 + chunk_length;
  }
  return nullptr;
}

int FromPng(const uint8_t* d, std::size_t size) {
  std::size_t length = 0;
  const uint8_t* exif = PngChunk(d, size, "eXIf", &length);
  return exif != nullptr ? FromExifBlock(exif, length) : 1;
}

int FromWebp(const uint8_t* d, std::size_t size) {
  std::size_t pos = 12;  // after "RIFF", the size and "WEBP"
  while (pos + 8 <= size) {
    const std::size_t length = Get(d + pos + 4, 4, false);
    if (length > size - pos - 8) return 1;
    if (std::memcmp(d + pos, "EXIF", 4) == 0) return FromExifBlock(d + pos + 8, length);
    pos += 8 + length + (length & 1);
  }
  return 1;
}

bool IsTiff(const uint8_t* d, std::size_t size) {
  return size >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0);
}

}  // namespace

int ExifOrientation(const uint8_t* d, std::size_t size) {
  if (d == nullptr) return 1;
  if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8) return FromJpeg(d, size);
  if (IsPng(d, size)) return FromPng(d, size);
  if (size >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return FromWebp(d, size);
  if (IsTiff(d, size)) return FromTiff(d, size);
  return 1;
}

int OrientationLeftToTurn(const uint8_t* d, std::size_t size) {
  // OpenCV's TIFF decoder turns the image by the file's orientation itself.
  if (d == nullptr || IsTiff(d, size)) return 1;
  return ExifOrientation(d, size);
}

int TiffExtraSample(const uint8_t* d, std::size_t size) {
  if (d == nullptr || !IsTiff(d, size)) return 0;
  constexpr uint16_t kExtraSamplesTag = 338;
  const uint32_t value = TiffTag(d, size, kExtraSamplesTag, 0);
  return value <= 2 ? static_cast<int>(value) : 0;
}

int PngGreyTransparentKey(const uint8_t* d, std::size_t size) {
  // The header chunk comes first: its bit depth and colour type (0: grey).
  if (d == nullptr || !IsPng(d, size) || size < 33 || std::memcmp(d + 12, "IHDR", 4) != 0) return -1;
  const int bit_depth = d[24];
  if (d[25] != 0 || (bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8 && bit_depth != 16)) {
    return -1;
  }
  std::size_t length = 0;
  const uint8_t* trns = PngChunk(d, size, "tRNS", &length);
  if (trns == nullptr || length != 2) return -1;
  const int key = static_cast<int>(Get(trns, 2, true));
  if (key >= (1 << bit_depth)) return -1;
  // Grey below 8 bits is decoded widened to 0..255.
  return bit_depth < 8 ? key * (255 / ((1 << bit_depth) - 1)) : key;
}

cv::Mat ApplyExifOrientation(const cv::Mat& image, int orientation) {
  if (image.empty() || orientation <= 1 || orientation > 8) return image;
  cv::Mat out;
  switch (orientation) {
    case 2: cv::flip(image, out, 1); break;   // mirrored left to right
    case 3: cv::flip(image, out, -1); break;  // turned half round
    case 4: cv::flip(image, out, 0); break;   // mirrored top to bottom
    case 5: cv::transpose(image, out); break;
    case 6:                                    // turned a quarter to the left: turn right
      cv::transpose(image, out);
      cv::flip(out, out, 1);
      break;
    case 7:
      cv::transpose(image, out);
      cv::flip(out, out, -1);
      break;
    case 8:                                    // turned a quarter to the right: turn left
      cv::transpose(image, out);
      cv::flip(out, out, 0);
      break;
  }
  return out;
}

}  // namespace cx::codec
