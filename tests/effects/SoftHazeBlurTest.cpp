// The blur's fast paths against their references: the SSE2 alpha-weighting
// rows against the scalar ones bit for bit, and the tiled, masked blur
// against the whole-image reference byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "PremultiplyRows.h"
#include "SoftHazeBlur.h"
#include "tesselkit/IplImageExt.h"

namespace {

// Pixels with every alpha class: transparent, opaque and in between.
cv::Mat RandomPixels(cv::Size size, uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat m(size, CV_8UC4);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      const int pick = rng.uniform(0, 4);
      if (pick == 0) m.at<cv::Vec4b>(y, x)[3] = 0;
      if (pick == 1) m.at<cv::Vec4b>(y, x)[3] = 255;
    }
  }
  return m;
}

}  // namespace

TEST(SoftHazeRows, Sse2PremultiplyMatchesScalarBitForBit) {
  const cv::Mat px = RandomPixels(cv::Size(64, 8), 7);
  for (int offset = 0; offset < 3; ++offset) {
    for (int n = 0; n <= 37; ++n) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " pixels " << n);
      const uint8_t* src = px.ptr<uint8_t>(n % 8) + 4 * offset;
      std::vector<float> fast(4 * n + 4, -1.0f), ref(4 * n + 4, -1.0f);
      softhaze::PremultiplyRowSse2(src, fast.data(), n);
      softhaze::PremultiplyRowScalar(src, ref.data(), n);
      EXPECT_EQ(std::memcmp(fast.data(), ref.data(), fast.size() * sizeof(float)), 0);
    }
  }
}

TEST(SoftHazeRows, Sse2UnpremultiplyMatchesScalarOnEveryRoundingEdge) {
  // Alphas around the rounding and clamping edges, colours up to a little
  // beyond full weight (float sums may overshoot) and exact halves.
  const float alphas[] = {0.0f,   1e-30f, 0.49999997f, 0.5f,  0.50000006f, 1.0f,   1.5f,   2.5f,
                          127.5f, 200.f,  254.5f,      255.f, 255.49998f,  255.5f, 300.0f, 3e9f};
  std::vector<float> in;
  cv::RNG rng(11);
  for (float a : alphas) {
    for (int i = 0; i < 24; ++i) {
      for (int c = 0; c < 3; ++c) {
        const float v = (i % 3 == 0) ? std::floor(rng.uniform(0.f, 255.f)) * a / 255.0f + 0.5f * a / 255.0f
                                     : rng.uniform(0.f, 1.02f) * a;
        in.push_back(v);
      }
      in.push_back(a);
    }
  }
  for (int i = 0; i < 4000; ++i) {  // and plain random weighted pixels
    const float a = rng.uniform(0.f, 255.f);
    for (int c = 0; c < 3; ++c) in.push_back(rng.uniform(0.f, a));
    in.push_back(a);
  }
  const int n = static_cast<int>(in.size() / 4);
  for (int skip : {0, 1, 3}) {
    std::vector<uint8_t> fast(4 * n, 7), ref(4 * n, 7);
    softhaze::UnpremultiplyRowSse2(in.data() + 4 * skip, fast.data(), n - skip);
    softhaze::UnpremultiplyRowScalar(in.data() + 4 * skip, ref.data(), n - skip);
    for (int i = 0; i < 4 * n; ++i) ASSERT_EQ(fast[i], ref[i]) << "byte " << i << " skip " << skip;
  }
}

namespace {

struct BlurCase {
  cv::Size size;
  int radius;
  int phase;
  int mask;  // 0 none, 1 ellipse, 2 two small islands far apart
};

cv::Mat MaskOf(const BlurCase& c) {
  cv::Mat m = cv::Mat::zeros(c.size, CV_8UC1);
  if (c.mask == 1) {
    cv::ellipse(m, cv::Point(c.size.width / 2, c.size.height / 2), cv::Size(c.size.width / 3 + 1, c.size.height / 3 + 1),
                0, 0, 360, cv::Scalar(200), cv::FILLED);
  } else if (c.mask == 2) {
    m(cv::Rect(0, 0, std::min(3, c.size.width), std::min(2, c.size.height))).setTo(255);
    m(cv::Rect(c.size.width - 1, c.size.height - 1, 1, 1)).setTo(9);
  }
  return m;
}

}  // namespace

TEST(SoftHazeBlur, BandsAndMasksGiveTheReferenceBytes) {
  const BlurCase cases[] = {
      {{1, 1}, 5, 0, 0},       {{37, 23}, 2, 0, 0},    {{37, 23}, 150, 3, 1},  {{300, 5}, 20, 0, 0},
      {{160, 300}, 5, 0, 0},   {{160, 300}, 5, 77, 1}, {{160, 300}, 20, 127, 2}, {{90, 700}, 40, 10, 1},
      {{90, 700}, 150, 0, 0},  {{64, 40}, 1, 0, 1},    {{600, 300}, 5, 77, 1},   {{600, 140}, 20, 0, 2},
      {{530, 270}, 3, 0, 0},
  };
  for (const BlurCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " radius " << c.radius << " phase " << c.phase << " mask "
                                    << c.mask);
    const cv::Mat src = RandomPixels(c.size, 100 + c.radius);
    cv::Mat ref;
    softhaze::BlurPremultipliedReference(src, ref, c.radius);
    const cv::Mat mask = MaskOf(c);
    const cv::Scalar sentinel(1, 2, 3, 4);
    cv::Mat dst(c.size, CV_8UC4, sentinel);
    std::mutex m;
    struct Tile {
      cv::Rect r;
      std::thread::id thread;
    };
    std::vector<Tile> tiles;
    softhaze::BlurPremultiplied(src, dst, c.radius, c.mask ? &mask : nullptr, c.phase, [&](const cv::Rect& r) {
      std::lock_guard<std::mutex> g(m);
      tiles.push_back({r, std::this_thread::get_id()});
    });
    // Every pixel made is the reference's; unmade ones lie outside the mask.
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        const cv::Vec4b got = dst.at<cv::Vec4b>(y, x);
        if (got == ref.at<cv::Vec4b>(y, x)) continue;
        ASSERT_TRUE(c.mask != 0 && mask.at<uint8_t>(y, x) == 0 && got == cv::Vec4b(1, 2, 3, 4))
            << "pixel " << x << "," << y;
      }
    }
    // Tiles are disjoint, cover every selected pixel, and the tiles of one
    // 128-row block row come from one thread (one after the other).
    cv::Mat covered = cv::Mat::zeros(c.size, CV_8UC1);
    std::vector<std::thread::id> owner((c.size.height + c.phase) / 128 + 1);
    for (const Tile& t : tiles) {
      ASSERT_EQ(cv::countNonZero(covered(t.r)), 0);
      covered(t.r).setTo(1);
      for (int row = (t.r.y + c.phase) / 128; row <= (t.r.y + t.r.height - 1 + c.phase) / 128; ++row) {
        EXPECT_TRUE(owner[row] == std::thread::id() || owner[row] == t.thread) << "block row " << row;
        owner[row] = t.thread;
      }
    }
    const cv::Mat wanted = c.mask ? mask : cv::Mat(c.size, CV_8UC1, cv::Scalar(1));
    cv::Mat missed;
    cv::bitwise_and(wanted != 0, covered == 0, missed);
    EXPECT_EQ(cv::countNonZero(missed), 0);
  }
}

// The effect copies each tile into its edit node's block image as soon as it
// is made, on whatever worker made it and without a lock between workers:
// with the band phase of the node's block grid, no two workers write one
// block, and the node ends up holding the reference blur.
TEST(SoftHazeBlur, TilesGoIntoABlockImageFromSeveralWorkers) {
  const cv::Size size(300, 700);
  const int nx = 19, ny = 45;  // where the image lies in the block image
  const cv::Mat src = RandomPixels(size, 3);
  cv::Mat ref;
  softhaze::BlurPremultipliedReference(src, ref, 9);
  IplImageExt node;
  ASSERT_TRUE(node.Init(nx + size.width + 5, ny + size.height + 7, 8, 4));
  cv::Mat dst;
  softhaze::BlurPremultiplied(src, dst, 9, nullptr, ny + node.y0, [&](const cv::Rect& t) {
    node.ImgBlt(nx + t.x, ny + t.y, t.width, t.height, &dst, t.x, t.y, IPLEXT_RASTER_CODE_COPY);
  });
  cv::Mat back = cv::Mat::zeros(size, CV_8UC4);
  ASSERT_TRUE(node.GetRangeIplImage(&back, 0, 0, size.width, size.height, nx, ny));
  cv::Mat diff;
  cv::absdiff(back, ref, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
}

// A wide blur takes long per tile: the stop is heeded inside a tile, not
// only between tiles, and a tile cut short is never reported as made. The
// image is one band of two tiles; the stop says true from its fourth
// question on, which a check before each tile alone would never reach.
TEST(SoftHazeBlur, StopIsHeededInsideATile) {
  const cv::Mat src = RandomPixels(cv::Size(300, 200), 5);
  for (int radius : {40, 150}) {
    SCOPED_TRACE(testing::Message() << "radius " << radius);
    std::atomic<int> asked{0};
    int reported = 0;
    cv::Mat dst;
    softhaze::BlurPremultiplied(
        src, dst, radius, nullptr, 0, [&](const cv::Rect&) { ++reported; }, [&] { return ++asked > 3; });
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(asked.load(), 4);
  }
}
