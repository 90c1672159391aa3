#pragma once
// The system's own brush file (".cxb"), little-endian: version (16 bits, 1),
// reserved (16 bits, 0), width and height (32 bits, signed), bits per pixel
// (16 bits, 8), then the rows of the picture top to bottom without padding;
// 255 where the brush paints fully. Files of 16 bits per pixel (little-endian
// samples) are scaled to 8 bits on reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace cxbrush {

enum class CxbStatus { kOk, kBadVersion, kCorrupt };

struct CxbResult {
  CxbStatus status = CxbStatus::kOk;
  std::string field;  // what was wrong, for kCorrupt
  cv::Mat picture;    // 8-bit grey
};

CxbResult ParseCxb(const uint8_t* data, std::size_t size);

// True when the path ends in ".cxb" (exactly, as the brush manager compares).
bool HasCxbExtension(const std::string& path);

// Reads a whole brush file (at most kMaxBrushFileBytes); false, with errno
// telling why, when it cannot be read or is larger.
bool ReadBrushFile(const std::string& path, std::string* bytes);
inline constexpr std::size_t kMaxBrushFileBytes = std::size_t{512} << 20;

// The picture of a ".cxb" file, empty when it cannot be read or is malformed.
cv::Mat ReadCxbPicture(const std::string& path);

// Converts big- or little-endian 16-bit samples to 8 bits (v / 257, rounded).
void Scale16To8(const uint8_t* src, std::size_t count, bool big_endian, uint8_t* dst);

}  // namespace cxbrush
