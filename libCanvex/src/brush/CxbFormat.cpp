#include "brush/CxbFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "brush/AbrFormat.h"
#include "brush/ByteReader.h"

namespace cxbrush {

void Scale16To8(const uint8_t* src, std::size_t count, bool big_endian, uint8_t* dst) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned v = big_endian ? (src[2 * i] << 8) | src[2 * i + 1] : src[2 * i] | (src[2 * i + 1] << 8);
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
    res.status = CxbStatus::kCorrupt;
    res.field = e.what();
    res.picture.release();
  }
  return res;
}

std::vector<uint8_t> EncodeCxb(const cv::Mat& picture) {
  std::vector<uint8_t> out;
  auto le16 = [&](unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le16(1);
  le16(0);
  le32(static_cast<uint32_t>(picture.cols));
  le32(static_cast<uint32_t>(picture.rows));
  le16(8);
  for (int y = 0; y < picture.rows; ++y) {
    const uint8_t* row = picture.ptr<uint8_t>(y);
    out.insert(out.end(), row, row + picture.cols);
  }
  return out;
}

bool HasCxbExtension(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".cxb") == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::size_t max_bytes) {
  bytes->clear();
  std::unique_ptr<FILE, int (*)(FILE*)> fp(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!fp) return false;
  uint8_t buf[65536];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, fp.get());
    if (bytes->size() + n > max_bytes) {
      errno = EFBIG;
      return false;
    }
    bytes->insert(bytes->end(), buf, buf + n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(fp.get())) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

cv::Mat ReadCxbPicture(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxBrushFileBytes)) return cv::Mat();
  CxbResult res = ParseCxb(bytes.data(), bytes.size());
  return res.status == CxbStatus::kOk ? res.picture : cv::Mat();
}

}  // namespace cxbrush
