// The JPEG walk that tells a file cut short from a whole one: every cut of
// real encoder output is caught, whatever the encoding, and nothing inside
// the file (an EXIF thumbnail, restart markers) or after it fools the walk.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "NoisyPhoto.h"
#include "engine/ImageDataEnd.h"

namespace {

using Bytes = std::vector<uint8_t>;
using cx::codec::JpegEndsEarly;

Bytes Jpeg(const cv::Mat& image, const std::vector<int>& params = {}) {
  Bytes out;
  EXPECT_TRUE(cv::imencode(".jpg", image, out, params));
  return out;
}

cv::Mat Grey(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::extractChannel(bgr, grey, 1);
  return grey;
}

bool EndsEarly(const Bytes& b, std::size_t n) { return JpegEndsEarly(b.data(), n); }

// The main picture with an APP1 "Exif" segment after its start marker that
// holds a whole JPEG thumbnail, end-of-image marker and all.
Bytes WithExifThumbnail(const Bytes& main, const Bytes& thumbnail) {
  const std::size_t length = 8 + thumbnail.size();  // the length field counts itself
  const Bytes app1_head = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                           'E',  'x',  'i',  'f',  0, 0};
  Bytes out;
  out.reserve(main.size() + app1_head.size() + thumbnail.size());
  // Byte by byte: g++ 12 at -O2 misreads the bounds of a ranged insert here.
  auto append = [&out](const Bytes& from, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) out.push_back(from[i]);
  };
  append(main, 0, 2);
  append(app1_head, 0, app1_head.size());
  append(thumbnail, 0, thumbnail.size());
  append(main, 2, main.size());
  return out;
}

TEST(JpegEndsEarly, EveryCutOfEncoderOutputIsCaught) {
  const cv::Mat photo = NoisyPhoto(64, 48, 11);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"baseline", Jpeg(photo)},
      {"progressive", Jpeg(photo, {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"restart markers", Jpeg(photo, {cv::IMWRITE_JPEG_RST_INTERVAL, 1})},
      {"grey", Jpeg(Grey(photo))},
      {"exif thumbnail", WithExifThumbnail(Jpeg(photo), Jpeg(NoisyPhoto(8, 8, 11)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 100u);
    EXPECT_FALSE(EndsEarly(c.bytes, c.bytes.size()));
    for (std::size_t n = 2; n < c.bytes.size(); ++n) {
      ASSERT_TRUE(EndsEarly(c.bytes, n)) << "cut to " << n << " of " << c.bytes.size() << " bytes";
    }
  }
}

TEST(JpegEndsEarly, BytesAfterTheEndAndOtherFilesAreLeftAlone) {
  Bytes trailing = Jpeg(NoisyPhoto(16, 16, 11));
  const Bytes noise_tail = {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 1, 2, 3};  // a second image's start, cut
  trailing.insert(trailing.end(), noise_tail.begin(), noise_tail.end());
  EXPECT_FALSE(EndsEarly(trailing, trailing.size()));

  Bytes png;
  ASSERT_TRUE(cv::imencode(".png", NoisyPhoto(16, 16, 11), png));
  EXPECT_FALSE(EndsEarly(png, png.size() / 2));
  EXPECT_FALSE(EndsEarly(png, 0));
  EXPECT_FALSE(JpegEndsEarly(nullptr, 10));
}

}  // namespace
