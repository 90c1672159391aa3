/*
 * Reads .cxb brush files into 8-bit grey pictures. ReadCxbPicture loads the bytes with
 * ReadBrushFile, which limits the size, and hands them to ParseCxb, which checks each header field
 * before it uses it.
 */
#include "brush/CxbFormat.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "brush/AbrFormat.h"
#include "brush/ByteReader.h"
#include "platform/FileSystem.h"

namespace cxbrush {

void Scale16To8(const uint8_t* src, std::size_t count, bool big_endian, uint8_t* dst) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned v = big_endian ? (src[2 * i] << 8) | src[2 * i + 1] : src[2 * i] | (src[2 * i + 1] << 8);
    // Adding 128 rounds to the nearest step of 257: 128 gives 0, 129 gives 1 and 65535 gives 255.
    dst[i] = static_cast<uint8_t>((v + 128) / 257);
  }
}

CxbResult ParseCxb(const uint8_t* data, std::size_t size) {
  CxbResult res;
  ByteReader r(data, size);
  try {
    uint16_t version = r.LE16("version");
    uint16_t reserved = r.LE16("reserved");
    if (version != 1 || reserved != 0) {
      res.status = CxbStatus::kBadVersion;
      return res;
    }
    int32_t width = static_cast<int32_t>(r.LE32("width"));
    int32_t height = static_cast<int32_t>(r.LE32("height"));
    if (width <= 0 || width > kMaxBrushSide) throw BrushFormatError("width");
    if (height <= 0 || height > kMaxBrushSide) throw BrushFormatError("height");
    // Checked in 64 bits before the pixel count is used for reading or allocating.
    if (int64_t{width} * height > kMaxBrushPixels) throw BrushFormatError("picture size");
    uint16_t bits = r.LE16("bits per pixel");
    if (bits != 8 && bits != 16) throw BrushFormatError("bits per pixel");
    std::size_t count = static_cast<std::size_t>(width) * height;
    const uint8_t* pixels = r.Take(count * (bits / 8), "picture");
    cv::Mat pic(height, width, CV_8UC1);
    if (bits == 8)
      std::memcpy(pic.data, pixels, count);
    else
      Scale16To8(pixels, count, false, pic.data);
    res.picture = pic;
  } catch (const BrushFormatError& e) {
    // A rejected field ends up here, so the caller gets a status, the field's text and no picture.
    res.status = CxbStatus::kCorrupt;
    res.field = e.what();
    res.picture.release();
  }
  return res;
}

bool HasCxbExtension(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".cxb") == 0;
}

bool ReadBrushFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Refuses an oversized file before loading it. If the size cannot be found, the read below
  // decides.
  if (!ec && size > kMaxBrushFileBytes) {
    errno = EFBIG;
    return false;
  }
  // Cleared so that a value left by an earlier call is not taken for this failure; ENOENT stands
  // in when the read sets none.
  errno = 0;
  if (platform::ReadWholeFile(path, *bytes)) return true;
  if (errno == 0) errno = ENOENT;
  return false;
}

cv::Mat ReadCxbPicture(const std::string& path) {
  std::string bytes;
  if (!ReadBrushFile(path, &bytes)) return cv::Mat();
  CxbResult res = ParseCxb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return res.status == CxbStatus::kOk ? res.picture : cv::Mat();
}

}  // namespace cxbrush
