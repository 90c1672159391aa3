// Feeds arbitrary bytes to the brush file readers: the first byte picks the
// ".cxb" or the ".abr" reader, the rest is the file. Every picture a reader
// returns becomes an image brush, as the brush manager would make it.
// Run: build-fuzz/fuzz/fuzz_brush_files fuzz/corpus/brush_files
#include <cstddef>
#include <cstdint>

#include "brush/AbrFormat.h"
#include "brush/CxbFormat.h"
#include "canvex/CXImgBrush.h"

namespace {

void MakeBrush(const cv::Mat& pic) {
  if (pic.empty() || pic.type() != CV_8UC1) __builtin_trap();
  auto brush = CreateCXImgBrush();
  brush->CreateBrush(pic.data, pic.cols, pic.rows, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  if (data[0] & 1) {
    cxbrush::CxbResult res = cxbrush::ParseCxb(file, file_size);
    if (res.status == cxbrush::CxbStatus::kOk) MakeBrush(res.picture);
  } else {
    cxbrush::AbrResult res = cxbrush::ParseAbr(file, file_size);
    if (res.status != cxbrush::AbrStatus::kOk && !res.pictures.empty()) __builtin_trap();
    for (const cv::Mat& pic : res.pictures) MakeBrush(pic);
  }
  return 0;
}
