// The display image against a plain resampler written out pixel by pixel:
// each window pixel takes the image point under its centre, averaged over a
// 2 x 2 block at 50 % and a 4 x 4 block at 25 % (the block starting half a
// block before the point, rows and columns past the image's edge repeating
// the last one, the sums truncated), alpha 255; window pixels whose point is
// off the canvas, or outside the repainted area, keep what they held.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "document/DisplayImage.h"
#include "document/ViewMath.h"

namespace {

using document_detail::DisplayJob;
using document_detail::RenderDisplayArea;

constexpr uint32_t kUntouched = 0x12345678u;

cv::Mat RandomImage(int w, int h, unsigned seed) {
  cv::Mat m(h, w, CV_8UC4);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

uint32_t Reference(const cv::Mat& img, int ix, int iy, int n) {
  if (n == 1) return img.at<uint32_t>(iy, ix);
  unsigned sum[3] = {0, 0, 0};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const cv::Vec4b p = img.at<cv::Vec4b>(std::min(iy + j, img.rows - 1), std::min(ix + i, img.cols - 1));
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
    }
  const int shift = n == 2 ? 2 : 4;
  return (sum[0] >> shift) | ((sum[1] >> shift) << 8) | ((sum[2] >> shift) << 16) | 0xFF000000u;
}

// The window the reference paints for the image rectangle `area`: every
// window pixel inside the bounding box of the area's mapped corners whose
// centre maps into the canvas.
cv::Mat ReferenceWindow(const cv::Mat& img, const cv::Matx33d& m, int zoom, cv::Size window, const RECT& area) {
  cv::Mat out(window, CV_8UC4, cv::Scalar::all(0));
  out.setTo(cv::Scalar(0x78, 0x56, 0x34, 0x12));
  const cv::Matx23d inv = document_detail::InverseAffine(m);
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  for (const cv::Point2d p : {cv::Point2d(area.left, area.top), cv::Point2d(area.right, area.top),
                              cv::Point2d(area.left, area.bottom), cv::Point2d(area.right, area.bottom)}) {
    const cv::Point2d w = document_detail::MapPoint(m, p.x, p.y);
    minx = std::min(minx, w.x), maxx = std::max(maxx, w.x), miny = std::min(miny, w.y), maxy = std::max(maxy, w.y);
  }
  const int n = zoom == 50 ? 2 : zoom == 25 ? 4 : 1;
  const double half = n == 1 ? 0.0 : n / 2.0;
  for (int y = std::max(0, int(std::floor(miny))); y < std::min(window.height, int(std::ceil(maxy))); ++y)
    for (int x = std::max(0, int(std::floor(minx))); x < std::min(window.width, int(std::ceil(maxx))); ++x) {
      const cv::Point2d c = document_detail::MapPoint(inv, x + 0.5, y + 0.5);
      // The canvas test is on the pixel centre; the block then starts half a block before it.
      if (!(c.x >= 0 && c.y >= 0 && c.x < img.cols && c.y < img.rows)) continue;
      const int ix = int(std::floor(c.x - half)), iy = int(std::floor(c.y - half));
      if (ix < 0 || iy < 0) continue;
      out.at<uint32_t>(y, x) = Reference(img, ix, iy, n);
    }
  return out;
}

// First differing window pixel, or "" when the two are equal.
std::string FirstDifference(const cv::Mat& got, const cv::Mat& want) {
  for (int y = 0; y < got.rows; ++y)
    for (int x = 0; x < got.cols; ++x)
      if (got.at<uint32_t>(y, x) != want.at<uint32_t>(y, x)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%d, %d): %08x, want %08x", x, y, got.at<uint32_t>(y, x),
                      want.at<uint32_t>(y, x));
        return buf;
      }
  return "";
}

struct ViewCase {
  const char* name;
  int zoom;
  double rot;
  cv::Point2d pos;
  bool flip_h, flip_v;
};

// Upright, mirrored and quarter-turned views at the averaging zooms and at
// 100 %, with the canvas inside the window, cut by its edges, and an image
// of odd size so the last block reaches past the image.
TEST(DisplayImage, MatchesTheReferenceResampler) {
  const ViewCase cases[] = {
      {"half upright", 50, 0, {0, 0}, false, false},
      {"half panned", 50, 0, {-37, 12}, false, false},
      {"half quarter-panned", 50, 0, {10.25, -3.75}, false, false},
      {"half mirrored", 50, 0, {3, 5}, true, false},
      {"half flipped", 50, 0, {0, 0}, false, true},
      {"half turned", 50, 90, {0, 0}, false, false},
      {"quarter upright", 25, 0, {0, 0}, false, false},
      {"quarter panned", 25, 0, {-11.5, 7.25}, false, false},
      {"quarter mirrored", 25, 0, {0, 0}, true, true},
      {"quarter turned", 25, 270, {4, -9}, false, false},
      {"full", 100, 0, {-21, 17}, false, false},
  };
  for (const cv::Size image : {cv::Size(301, 157), cv::Size(64, 64), cv::Size(9, 5)}) {
    const cv::Mat img = RandomImage(image.width, image.height, 7);
    for (const ViewCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " on " << image.width << " x " << image.height);
      const cv::Size window(97, 61);
      const cv::Matx33d m = document_detail::ViewMatrix(
          c.zoom, c.rot, cv::Point2d(window.width / 2.0, window.height / 2.0), c.pos, c.flip_h, c.flip_v);
      cv::Mat disp(window, CV_8UC4);
      disp.setTo(cv::Scalar(0x78, 0x56, 0x34, 0x12));
      DisplayJob job;
      job.draw = &img;
      job.display = &disp;
      job.matrix = m;
      job.zoom = c.zoom;
      const RECT all{0, 0, image.width, image.height};
      RenderDisplayArea(job, all);
      EXPECT_EQ(FirstDifference(disp, ReferenceWindow(img, m, c.zoom, window, all)), "");
    }
  }
}

// Repainting one image rectangle changes only the window pixels it covers;
// the rest keep their value, whatever the zoom.
TEST(DisplayImage, RepaintsOnlyTheClipArea) {
  const cv::Mat img = RandomImage(400, 300, 11);
  const cv::Size window(180, 140);
  const RECT areas[] = {{100, 60, 164, 124}, {3, 1, 9, 7}, {390, 250, 400, 300}, {0, 0, 400, 300}};
  for (const int zoom : {100, 50, 25}) {
    const cv::Matx33d m = document_detail::ViewMatrix(zoom, 0, cv::Point2d(90, 70), cv::Point2d(-5, 3), false, false);
    for (const RECT& area : areas) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " area " << area.left << "," << area.top << " "
                                        << area.right << "," << area.bottom);
      cv::Mat disp(window, CV_8UC4);
      disp.setTo(cv::Scalar(0x78, 0x56, 0x34, 0x12));
      DisplayJob job;
      job.draw = &img;
      job.display = &disp;
      job.matrix = m;
      job.zoom = zoom;
      RenderDisplayArea(job, area);
      const cv::Mat want = ReferenceWindow(img, m, zoom, window, area);
      EXPECT_EQ(FirstDifference(disp, want), "");
    }
  }
}

// A rotated view at 50 % and 25 % gives the same averages as the
// per-pixel sums: the lanes of the vector average may not mix channels.
TEST(DisplayImage, RotatedAveragesMatchPerPixelSums) {
  const cv::Mat img = RandomImage(256, 256, 3);
  for (const int zoom : {50, 25}) {
    SCOPED_TRACE(zoom);
    const cv::Size window(120, 120);
    const cv::Matx33d m = document_detail::ViewMatrix(zoom, 30, cv::Point2d(60, 60), cv::Point2d(0, 0), false, false);
    cv::Mat disp(window, CV_8UC4);
    disp.setTo(cv::Scalar(0x78, 0x56, 0x34, 0x12));
    DisplayJob job;
    job.draw = &img;
    job.display = &disp;
    job.matrix = m;
    job.zoom = zoom;
    RenderDisplayArea(job, RECT{0, 0, 256, 256});
    // Every painted pixel is the average of some block of the image; the
    // window centre is, with the 16.16 stepping, the block at the centre.
    const cv::Matx23d inv = document_detail::InverseAffine(m);
    const int n = zoom == 50 ? 2 : 4;
    int painted = 0;
    for (int y = 0; y < window.height; y += 7)
      for (int x = 0; x < window.width; x += 5) {
        const uint32_t v = disp.at<uint32_t>(y, x);
        if (v == kUntouched) continue;
        ++painted;
        const cv::Point2d c = document_detail::MapPoint(inv, x + 0.5, y + 0.5);
        // The stepping may put a point on a block edge one pixel over; accept the neighbours.
        bool found = false;
        for (int oy = -1; oy <= 1 && !found; ++oy)
          for (int ox = -1; ox <= 1 && !found; ++ox) {
            const int ix = int(std::floor(c.x - n / 2.0)) + ox, iy = int(std::floor(c.y - n / 2.0)) + oy;
            if (ix < 0 || iy < 0 || ix >= img.cols || iy >= img.rows) continue;
            found = Reference(img, ix, iy, n) == v;
          }
        EXPECT_TRUE(found) << "window " << x << "," << y;
      }
    EXPECT_GT(painted, 100);
  }
}

// Turned views, mirrored or not, cut by the window's and the image's edges,
// paint exactly what the per-pixel sampler of the selection-overlay path
// paints under an empty selection (same sample points, one block at a time).
TEST(DisplayImage, TurnedViewsEqualThePerPixelSampler) {
  const cv::Mat img = RandomImage(203, 141, 5);
  const cv::Mat no_selection(img.size(), CV_8UC1, cv::Scalar(0));
  const cv::Size window(131, 97);
  const struct {
    int zoom;
    double rot;
    cv::Point2d pos;
    bool flip_h;
  } cases[] = {
      {50, 30, {0, 0}, false},    {50, 30, {-60, 25}, false}, {50, 45, {7.5, -3.25}, true},
      {50, 150, {0, 0}, false},   {50, 333, {40, 40}, true},  {50, 90, {0, 0}, true},
      {25, 30, {0, 0}, false},    {25, 200, {-20, 10}, true}, {25, 270, {3, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " turned " << c.rot << " at " << c.pos.x << ","
                                      << c.pos.y << (c.flip_h ? " mirrored" : ""));
    DisplayJob job;
    job.draw = &img;
    job.zoom = c.zoom;
    job.matrix = document_detail::ViewMatrix(c.zoom, c.rot, cv::Point2d(window.width / 2.0, window.height / 2.0),
                                             c.pos, c.flip_h, false);
    cv::Mat got(window, CV_8UC4, cv::Scalar(0x78, 0x56, 0x34, 0x12));
    cv::Mat want = got.clone();
    job.display = &got;
    RenderDisplayArea(job, RECT{0, 0, img.cols, img.rows});
    job.display = &want;
    job.draw_mask = &no_selection;
    job.overlay = 0;  // tint, which an empty selection leaves out
    RenderDisplayArea(job, RECT{0, 0, img.cols, img.rows});
    EXPECT_EQ(FirstDifference(got, want), "");
    int painted = 0;
    for (int y = 0; y < got.rows; ++y)
      for (int x = 0; x < got.cols; ++x) painted += got.at<uint32_t>(y, x) != kUntouched;
    EXPECT_GT(painted, window.area() / 10);
  }
}

}  // namespace
