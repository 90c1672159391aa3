// Pages built from the frames a scanner sends: every sample layout the
// import takes, delivered in pieces of any size, and what it refuses.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/ScanPageBuilder.h"

namespace {

// Tables of hand-made frames drive a ScanPageBuilder through BeginFrame, Append and EndFrame for
// each frame, then TakePage once at the end. Params turns a Frame into the SANE_Parameters that
// announce it, and Build cuts its bytes into pieces. The first test compares finished pages pixel
// by pixel. The second calls the builder directly, since it must still question the builder after
// a refusal. Each run has a builder of its own, so no state passes between cases.
struct Frame {
  int format;  // a SANE_Frame, or a value beyond the enum as backends send
  int depth;
  int width;
  int lines;  // as announced; -1 unknown
  int bytes_per_line;
  std::vector<unsigned char> bytes;
  bool last = true;
};

using Bgra = std::array<unsigned char, 4>;

// The format is copied as bytes because casting a value such as 0x0B, outside the enum's range,
// would be undefined behaviour.
SANE_Parameters Params(const Frame& f) {
  SANE_Parameters p{};
  std::memcpy(&p.format, &f.format, sizeof f.format);
  p.last_frame = f.last ? SANE_TRUE : SANE_FALSE;
  p.bytes_per_line = f.bytes_per_line;
  p.pixels_per_line = f.width;
  p.lines = f.lines;
  p.depth = f.depth;
  return p;
}

// Feeds the frames in pieces of `piece` bytes; an empty page and the
// reason when a step refuses.
cv::Mat Build(const std::vector<Frame>& frames, std::size_t piece, std::string* error) {
  ScanPageBuilder b;
  for (const Frame& f : frames) {
    if (!b.BeginFrame(Params(f), error)) return cv::Mat();
    for (std::size_t at = 0; at < f.bytes.size(); at += piece) {
      // The last piece may be short: 8 bytes in pieces of 3 go as 3, 3 and 2. A piece of 0 would
      // never advance.
      const std::size_t n = std::min(piece, f.bytes.size() - at);
      if (!b.Append(f.bytes.data() + at, n, error)) return cv::Mat();
    }
    if (!b.EndFrame(error)) return cv::Mat();
  }
  EXPECT_TRUE(b.IsComplete());
  return b.TakePage();
}

// Copying the memory keeps the host's byte order, so the expected pixels hold on little and big
// endian machines alike.
std::vector<unsigned char> Native16(std::initializer_list<uint16_t> values) {
  std::vector<unsigned char> out(values.size() * 2);
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

struct GoodCase {
  const char* name;
  std::vector<Frame> frames;
  int width, height;
  std::vector<Bgra> pixels;  // row by row
};

TEST(ScanPageBuilder, SampleLayoutsBecomeOpaqueBgra) {
  const Bgra K{0, 0, 0, 255}, W{255, 255, 255, 255};
  // Full 16-bit scale is 257 times the 8-bit one: 25828 / 257 is about 100.498, hence 100, while
  // 25829 would round to 101. One-bit RGB packs red, green, blue per pixel from the top bit: 100,
  // 010, 111, the third pixel running into the second byte.
  const GoodCase cases[] = {
      {"grey 8 bit, a padding byte per line",
       {{SANE_FRAME_GRAY, 8, 3, 2, 4, {10, 20, 30, 99, 40, 50, 60, 99}}},
       3, 2,
       {{10, 10, 10, 255}, {20, 20, 20, 255}, {30, 30, 30, 255}, {40, 40, 40, 255}, {50, 50, 50, 255},
        {60, 60, 60, 255}}},
      {"grey 16 bit in the machine's order, to the nearest 8-bit value",
       {{SANE_FRAME_GRAY, 16, 3, 1, 6, Native16({0x0000, 0xFFFF, 25700 + 128})}},
       3, 1,
       {K, W, {100, 100, 100, 255}}},
      {"grey 1 bit: a set bit is black",
       {{SANE_FRAME_GRAY, 1, 10, 1, 2, {0b10100000, 0b11000000}}},
       10, 1,
       {K, W, K, W, W, W, W, W, K, K}},
      {"RGB 8 bit: red, green, blue in that order",
       {{SANE_FRAME_RGB, 8, 2, 1, 6, {1, 2, 3, 4, 5, 6}}},
       2, 1,
       {{3, 2, 1, 255}, {6, 5, 4, 255}}},
      {"RGB 16 bit",
       {{SANE_FRAME_RGB, 16, 1, 1, 6, Native16({0xFFFF, 0x0000, 0x8080})}},
       1, 1,
       {{128, 0, 255, 255}}},
      {"RGB 1 bit: a set bit is full intensity",
       {{SANE_FRAME_RGB, 1, 3, 1, 2, {0b10001011, 0b10000000}}},
       3, 1,
       {{0, 0, 255, 255}, {0, 255, 0, 255}, W}},
      {"three passes, blue first",
       {{SANE_FRAME_BLUE, 8, 2, 1, 2, {30, 60}, false},
        {SANE_FRAME_RED, 8, 2, 1, 2, {10, 40}, false},
        {SANE_FRAME_GREEN, 8, 2, 1, 2, {20, 50}, true}},
       2, 1,
       {{30, 20, 10, 255}, {60, 50, 40, 255}}},
      {"a hand scanner: the height comes with the lines",
       {{SANE_FRAME_GRAY, 8, 2, -1, 2, {1, 2, 3, 4, 5, 6}}},
       2, 3,
       {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}, {5, 5, 5, 255}, {6, 6, 6, 255}}},
      {"a frame ending early keeps its whole lines and drops a part line",
       {{SANE_FRAME_GRAY, 8, 2, 5, 2, {7, 8, 9, 10, 11}}},
       2, 2,
       {{7, 7, 7, 255}, {8, 8, 8, 255}, {9, 9, 9, 255}, {10, 10, 10, 255}}},
  };
  for (const GoodCase& c : cases) {
    // Pieces of 1 and 3 split 16-bit samples and lines; 4096 exceeds every frame here, so each
    // arrives whole.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(4096)}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      std::string error;
      const cv::Mat page = Build(c.frames, piece, &error);
      // These checks stop the test before at<Vec4b> or the index into pixels could read out of
      // bounds.
      ASSERT_FALSE(page.empty()) << error;
      ASSERT_EQ(page.type(), CV_8UC4);
      ASSERT_EQ(page.cols, c.width);
      ASSERT_EQ(page.rows, c.height);
      for (int y = 0; y < page.rows; ++y) {
        for (int x = 0; x < page.cols; ++x) {
          const cv::Vec4b got = page.at<cv::Vec4b>(y, x);
          const Bgra& want = c.pixels[std::size_t(y) * c.width + x];
          // The outer parentheses keep the commas inside the braces from splitting the macro's
          // arguments.
          EXPECT_EQ((Bgra{got[0], got[1], got[2], got[3]}), want) << "at " << x << "," << y;
        }
      }
    }
  }
}

TEST(ScanPageBuilder, RefusesWhatItCannotTake) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  // Each case breaks one rule: two 8-bit RGB pixels need 6 bytes, but the line has 5. In the band
  // cases the first frame is valid, so the second has to be the one refused.
  const Case cases[] = {
      {"4-bit samples", {{SANE_FRAME_GRAY, 4, 2, 1, 1, {0}}}},
      {"a JPEG frame (format 11)", {{0x0B, 8, 2, 1, 2, {0, 0}}}},
      {"a line length shorter than the pixels", {{SANE_FRAME_RGB, 8, 2, 1, 5, {0, 0, 0, 0, 0}}}},
      {"no pixels per line", {{SANE_FRAME_GRAY, 8, 0, 1, 0, {}}}},
      {"a frame without a whole line", {{SANE_FRAME_GRAY, 8, 4, 2, 4, {1, 2, 3}}}},
      {"a band narrower than the page",
       {{SANE_FRAME_RED, 8, 2, 1, 2, {1, 2}, false}, {SANE_FRAME_GREEN, 8, 1, 1, 1, {1}, false}}},
      {"a grey frame after a band",
       {{SANE_FRAME_RED, 8, 2, 1, 2, {1, 2}, false}, {SANE_FRAME_GRAY, 8, 2, 1, 2, {1, 2}}}},
      {"a page above the size limit", {{SANE_FRAME_GRAY, 8, 1 << 15, 1 << 14, 1 << 15, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ScanPageBuilder b;
    bool ok = true;
    for (const Frame& f : c.frames) {
      // The && stops at the first refusal, so error keeps that step's reason.
      ok = b.BeginFrame(Params(f), &error) && b.Append(f.bytes.data(), f.bytes.size(), &error) && b.EndFrame(&error);
      // Without the break, a later accepted frame would overwrite the failure.
      if (!ok) break;
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    // A refused scan must not hand out a partly filled page.
    EXPECT_TRUE(b.TakePage().empty());
  }
}

}  // namespace
