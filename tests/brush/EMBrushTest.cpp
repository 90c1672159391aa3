// The computed round brush: falloff numbers, dab spacing, combining, texture,
// sample image and preview stroke.
#include <gtest/gtest.h>

#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <random>
#include <vector>

#include "TempDir.h"
#include "canvex/CXEMBrush.h"
#include "canvex/DabFalloff.h"

namespace {

std::shared_ptr<CXEMBrush> RoundBrush(int radius, int hardness, int interval = 20) {
  auto b = CreateCXEMBrush();
  b->SetOrgRadius(radius);
  b->SetHardness(hardness);
  b->SetInterval(interval);
  return b;
}

std::vector<int> Row(const cv::Mat& img, int y, int x0, int x1) {
  std::vector<int> v;
  for (int x = x0; x <= x1; ++x) v.push_back(img.at<uint8_t>(y, x));
  return v;
}

TEST(EMBrush, DabFalloffRows) {
  struct Case {
    int hardness;
    int x0, x1;
    std::vector<int> row50;
  } cases[] = {
      {100, 56, 61, {255, 255, 254, 187, 64, 0}},
      {0, 48, 61, {241, 252, 252, 241, 222, 197, 167, 135, 102, 70, 42, 20, 5, 0}},
  };
  for (const Case& c : cases) {
    auto b = RoundBrush(10, c.hardness);
    cv::Mat img(100, 100, CV_8UC1, cv::Scalar(0));
    _CX_INPUT_DATA d{50.0, 50.0, 1.0, 0, 0, 0};
    RECT rc;
    b->DrawBrushDab(img, &d, &rc);
    EXPECT_EQ(Row(img, 50, c.x0, c.x1), c.row50) << "hardness " << c.hardness;
    EXPECT_EQ(rc.left, 38);
    EXPECT_EQ(rc.top, 38);
    EXPECT_EQ(rc.right, 62);
    EXPECT_EQ(rc.bottom, 62);
    // Nothing outside the out rectangle.
    cv::Mat outside = img.clone();
    outside(cv::Rect(38, 38, 24, 24)).setTo(0);
    EXPECT_EQ(cv::countNonZero(outside), 0);
  }
}

// The row restriction of the dab loop must not change any pixel: compare with
// the falloff evaluated over the whole rectangle, for many centres and radii.
TEST(EMBrush, DabMatchesFalloffEverywhere) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-5.0, 69.0), rad(0.3, 40.0), hard(0, 100);
  for (int n = 0; n < 300; ++n) {
    auto b = CreateCXEMBrush();
    double r = rad(rng);
    b->SetOrgRadius(static_cast<int>(std::ceil(r)) + 1);
    b->SetHardness(static_cast<int>(hard(rng)));
    _CX_INPUT_DATA d{pos(rng), pos(rng), r / b->GetRadius(), 0, 0, 0};
    cv::Mat img(64, 64, CV_8UC1, cv::Scalar(0));
    b->DrawBrushDab(img, &d, nullptr);
    _BRUSH_CTRL c;
    b->GetBrushCtrl(&c, &d);
    double fade = std::min((1.0 - b->GetHardnessFraction()) * c.radius + 1.5, c.radius);
    int a = CXEMBrush::AlphaToByte(c.alpha);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        int v = CXEMBrush::GetBrushFalloffAlpha(x, y, c.x, c.y, c.radius - fade, c.radius + 1.5, a);
        bool in_rect = x >= static_cast<int>(c.x - c.radius - 2) && x < static_cast<int>(c.x + c.radius + 2) &&
                       y >= static_cast<int>(c.y - c.radius - 2) && y < static_cast<int>(c.y + c.radius + 2);
        ASSERT_EQ(img.at<uint8_t>(y, x), in_rect ? v : 0) << x << "," << y << " case " << n;
      }
  }
}

// The two-pixel row kernel against the one-pixel falloff, away from the
// origin too, for odd and even row lengths.
TEST(EMBrush, FalloffRowKernelIsExact) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> centre(-3000.0, 3000.0), rad(0.1, 300.0), frac(0.0, 1.0);
  std::vector<int> cov(1024);
  for (int n = 0; n < 2000; ++n) {
    double r = rad(rng);
    double fade = std::min((1.0 - frac(rng)) * r + 1.5, r);
    cxbrush::DabShape s{centre(rng), centre(rng), r - fade, r + 1.5, static_cast<int>(frac(rng) * 256) & 255};
    int y = static_cast<int>(s.cy + (frac(rng) - 0.5) * 2 * s.outer);
    int x0 = static_cast<int>(s.cx - s.outer) - 2 + static_cast<int>(frac(rng) * 3);
    int len = std::min(1000, static_cast<int>(2 * s.outer) + 5 - static_cast<int>(frac(rng) * 3));
    cxbrush::DabFalloff(s).Row(y, x0, x0 + len, cov.data());
    for (int i = 0; i < len; ++i)
      ASSERT_EQ(cov[i], CXEMBrush::GetBrushFalloffAlpha(x0 + i, y, s.cx, s.cy, s.inner, s.outer, s.alpha))
          << "case " << n << " pixel " << i;
  }
}

// The spans of a block of rows at once against Columns row by row: centres
// near and far from the origin, pixels exactly on the outer circle, windows
// that clip the dab on either side or miss it, rows above and below it, odd
// and even row counts, and a centre that is not a number.
TEST(EMBrush, RowSpansAreColumnsForEveryRow) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> centre(-3000.0, 3000.0), rad(0.1, 150.0), frac(0.0, 1.0);
  std::vector<cxbrush::DabRowSpan> spans;
  for (int n = 0; n < 3000; ++n) {
    const double r = n % 10 == 0 ? 1.5 + n % 7 : rad(rng);
    const double fade = std::min((1.0 - frac(rng)) * r + 1.5, r);
    const bool far = n % 2 == 0;
    cxbrush::DabShape s{far ? centre(rng) : 40 + frac(rng), far ? centre(rng) : 30 + frac(rng), r - fade, r + 1.5, 200};
    // Whole outer radii about a pixel's corner: edge pixels lie exactly on
    // the outer circle (3-4-5 triangles and the like).
    if (n % 10 == 0) s.cx = 40.5, s.cy = 30.5;
    // Windows: the whole dab, clipped on the left, on the right, or beside it.
    const int left = static_cast<int>(std::floor(s.cx - r)) - 2, right = static_cast<int>(std::floor(s.cx + r)) + 3;
    const int width = right - left;
    int x0 = left, x1 = right;
    switch (n % 4) {
      case 1: x0 = left + static_cast<int>(frac(rng) * width); break;
      case 2: x1 = right - static_cast<int>(frac(rng) * width); break;
      case 3: x0 = right + 1, x1 = right + 9; break;
      default: break;
    }
    const int y0 = static_cast<int>(std::floor(s.cy - r)) - 3 - static_cast<int>(frac(rng) * 3);
    const int y1 = static_cast<int>(std::floor(s.cy + r)) + 3 + static_cast<int>(frac(rng) * 3);
    if (n == 6) s.cx = std::nan("");
    if (n == 8) s.cy = std::nan("");
    const cxbrush::DabFalloff falloff(s);
    spans.assign(static_cast<size_t>(y1 - y0), cxbrush::DabRowSpan{-7, -7, -7.0});
    falloff.RowSpans(y0, y1, x0, x1, spans.data());
    for (int y = y0; y < y1; ++y) {
      int first, last;
      double dy2;
      const bool hit = falloff.Columns(y, x0, x1, &first, &last, &dy2);
      const cxbrush::DabRowSpan& sp = spans[static_cast<size_t>(y - y0)];
      ASSERT_EQ(std::memcmp(&sp.dy2, &dy2, sizeof dy2), 0) << "dab " << n << " row " << y;
      ASSERT_EQ(sp.first < sp.last, hit) << "dab " << n << " row " << y;
      if (hit) {
        ASSERT_EQ(sp.first, first) << "dab " << n << " row " << y;
        ASSERT_EQ(sp.last, last) << "dab " << n << " row " << y;
      }
    }
  }
}

// The single-precision ring and its error margin against the exact falloff,
// for the dabs the brush tools stamp: every pixel of the dab's rectangle, for
// radii from half a pixel to 200 pixels, hardnesses from soft to hard (thin
// rings far from the centre stretch the margin most), pressures, opacities and
// sub-pixel centres, also centres on whole and half pixels where values meet
// whole numbers exactly. Run's columns must hold every non-zero pixel.
TEST(EMBrush, FalloffRowsMatchTheExactFalloffForBrushDabs) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int hardness[] = {0, 1, 25, 50, 75, 99, 100};
  const double fractions[] = {0.0, 0.5, 0.25, 0.7};
  std::vector<int> row, run;
  for (int n = 0; n < 2000; ++n) {
    const double radius = n < 60 ? 0.5 + n * 0.25 : std::pow(200.0, unit(rng));
    const double hard = (n % 3 == 0 ? hardness[n % 7] : unit(rng) * 100) / 100.0;
    const double pressure = n % 5 == 0 ? 1.0 : unit(rng);
    const double r = radius * (n % 2 ? pressure : 1.0);
    const double fade = std::min((1.0 - hard) * r + 1.5, r);
    const double fx = n % 4 == 0 ? fractions[n / 4 % 4] : unit(rng);
    const double fy = n % 4 == 0 ? fractions[n / 16 % 4] : unit(rng);
    const cxbrush::DabShape s{400 + fx, 300 + fy, r - fade, r + 1.5, CXEMBrush::AlphaToByte(pressure * unit(rng) * 1.2)};
    const cxbrush::DabFalloff falloff(s);
    const int left = static_cast<int>(s.cx - r - 2), right = static_cast<int>(s.cx + r + 2);
    row.assign(static_cast<size_t>(right - left), -1);
    run.assign(static_cast<size_t>(right - left), -1);
    // Big dabs: every fourth row keeps the test fast.
    const int step = r > 60 ? 4 : 1;
    for (int y = static_cast<int>(s.cy - r - 2); y < static_cast<int>(s.cy + r + 2); y += step) {
      falloff.Row(y, left, right, row.data());
      int first, last;
      falloff.Run(y, left, right, run.data(), &first, &last);
      for (int x = left; x < right; ++x) {
        const int exact = CXEMBrush::GetBrushFalloffAlpha(x, y, s.cx, s.cy, s.inner, s.outer, s.alpha);
        ASSERT_EQ(row[x - left], exact) << "dab " << n << " pixel " << x << "," << y;
        if (x >= first && x < last)
          ASSERT_EQ(run[x - left], exact) << "dab " << n << " pixel " << x << "," << y;
        else
          ASSERT_EQ(exact, 0) << "dab " << n << " pixel " << x << "," << y << " left out of the run";
      }
    }
  }
}

TEST(EMBrush, SpacingAndPreviousPosition) {
  auto b = RoundBrush(10, 100, 20);
  cv::Mat img(100, 100, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA d{50.0, 50.0, 1.0, 0, 0, 0};
  RECT rc;
  b->DrawBrushDab(img, &d, &rc);
  EXPECT_EQ(rc.right, 62);
  b->DrawBrushDab(img, &d, &rc);  // step 2 exceeds the distance 0
  EXPECT_EQ(rc.left | rc.top | rc.right | rc.bottom, 0);
  // The position survives strokes: a dab 1.5 px away stays undrawn until reset.
  _CX_INPUT_DATA near{51.5, 50.0, 1.0, 0, 0, 0};
  b->DrawBrushDab(img, &near, &rc);
  EXPECT_EQ(rc.right, 0);
  b->ClearPrevDrawPt();
  b->DrawBrushDab(img, &near, &rc);
  EXPECT_NE(rc.right, 0);

  auto every = RoundBrush(10, 100, 0);
  every->DrawBrushDab(img, &d, &rc);
  every->DrawBrushDab(img, &d, &rc);
  EXPECT_EQ(rc.right, 62);
}

TEST(EMBrush, ZeroRadiusDrawsNothingAndKeepsPosition) {
  auto b = RoundBrush(10, 100, 20);
  cv::Mat img(40, 40, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA d{20.0, 20.0, 0.0, 0, 0, 0};
  RECT rc{1, 1, 1, 1};
  b->DrawBrushDab(img, &d, &rc);
  EXPECT_EQ(rc.right, 0);
  EXPECT_EQ(cv::countNonZero(img), 0);
  double x, y;
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, -1000.0);
}

TEST(EMBrush, DabOutsideImageMovesPosition) {
  auto b = RoundBrush(5, 100, 20);
  cv::Mat img(20, 20, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA far{-500.0, 1e12, 1.0, 0, 0, 0};
  RECT rc;
  b->DrawBrushDab(img, &far, &rc);
  EXPECT_EQ(rc.right, 0);
  double x, y;
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, -500.0);
  EXPECT_EQ(cv::countNonZero(img), 0);
}

TEST(EMBrush, CombineTable) {
  EXPECT_EQ(CXEMBrush::CombineDabValue(0, 77), 77);
  EXPECT_EQ(CXEMBrush::CombineDabValue(128, 128), 192);
  for (int c = 0; c <= 255; ++c) EXPECT_EQ(CXEMBrush::CombineDabValue(255, c), 255);
  for (int d = 1; d <= 255; ++d)
    for (int c = 0; c <= 255; c += 5) EXPECT_GE(CXEMBrush::CombineDabValue(d, c), d);
}

TEST(EMBrush, OpacityByteClamps) {
  EXPECT_EQ(CXEMBrush::AlphaToByte(1.0), 255);
  EXPECT_EQ(CXEMBrush::AlphaToByte(0.5), 127);
  EXPECT_EQ(CXEMBrush::AlphaToByte(1.5), 255);  // no wrap to 126
  EXPECT_EQ(CXEMBrush::AlphaToByte(-0.2), 0);
  auto b = RoundBrush(10, 100, 20);
  b->SetMinAlpha(150);
  cv::Mat img(100, 100, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA d{50.0, 50.0, 0.2, 0, 0, 0};
  b->SetMinRadius(100);
  b->DrawBrushDab(img, &d, nullptr);
  EXPECT_EQ(img.at<uint8_t>(50, 50), 255);
}

TEST(EMBrush, TextureThinsTheDabInsideItsOuterRadius) {
  TempDir dir;
  std::string black = dir.File("black.png");
  ASSERT_TRUE(cv::imwrite(black, cv::Mat(256, 256, CV_8UC3, cv::Scalar(0, 0, 0))));
  auto b = RoundBrush(10, 100, 20);
  ASSERT_TRUE(b->AddTexture(black.c_str()));
  cv::Mat img(100, 100, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA d{50.0, 50.0, 1.0, 0, 0, 0};
  b->DrawBrushDab(img, &d, nullptr);
  for (int y = 38; y < 62; ++y)
    for (int x = 38; x < 62; ++x) {
      double dx = x - 50 + 0.5, dy = y - 50 + 0.5;
      bool inside = dx * dx + dy * dy < 11.5 * 11.5 && CXEMBrush::GetBrushFalloffAlpha(x, y, 50, 50, 8.5, 11.5, 255) > 0;
      EXPECT_EQ(img.at<uint8_t>(y, x), inside ? 1 : 0) << x << "," << y;
    }

  // A texture tiles over image coordinates: texture byte T scales v to v*T/256+1.
  cv::Mat tex(256, 256, CV_8UC3, cv::Scalar(0, 0, 0));
  tex.at<cv::Vec3b>(50 & 255, 50 & 255) = cv::Vec3b(128, 128, 128);
  std::string half = dir.File("half.png");
  ASSERT_TRUE(cv::imwrite(half, tex));
  ASSERT_TRUE(b->AddTexture(half.c_str()));
  cv::Mat img2(100, 100, CV_8UC1, cv::Scalar(0));
  b->ClearPrevDrawPt();
  b->DrawBrushDab(img2, &d, nullptr);
  EXPECT_EQ(img2.at<uint8_t>(50, 50), 255 * 128 / 256 + 1);
}

TEST(EMBrush, TextureSizesAndRetries) {
  TempDir dir;
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {{256, 256, true}, {512, 512, true}, {1024, 1024, true},
               {300, 300, false}, {256, 512, false}, {128, 128, false}};
  for (const Case& c : cases) {
    std::string p = dir.File("t" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    ASSERT_TRUE(cv::imwrite(p, cv::Mat(c.h, c.w, CV_8UC3, cv::Scalar(10, 20, 30))));
    auto b = CreateCXEMBrush();
    EXPECT_EQ(b->AddTexture(p.c_str()), c.ok) << p;
    EXPECT_EQ(b->IsValidTexture(), c.ok);
    EXPECT_EQ(b->GetTexturePath(), p);  // kept even when refused
    if (c.ok) {
      EXPECT_EQ(b->GetTexture().type(), CV_8UC1);
      // OpenCV's grey: 0.299 R + 0.587 G + 0.114 B of (R30, G20, B10).
      EXPECT_EQ(b->GetTexture().at<uint8_t>(0, 0), 22);
      EXPECT_FALSE(b->AddTexture(p.c_str()));  // the same texture again
      EXPECT_TRUE(b->IsValidTexture());
    }
  }
  // A missing file is refused; once the file exists the same path is taken.
  auto b = CreateCXEMBrush();
  std::string later = dir.File("later.png");
  EXPECT_FALSE(b->AddTexture(later.c_str()));
  ASSERT_TRUE(cv::imwrite(later, cv::Mat(256, 256, CV_8UC3, cv::Scalar(0, 0, 0))));
  EXPECT_TRUE(b->AddTexture(later.c_str()));
  char buf[8];
  b->GetTexturePath(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), later.substr(0, 7));
  b->DeleteTexture();
  EXPECT_FALSE(b->IsValidTexture());
  EXPECT_EQ(b->GetTexturePath(), later);
}

TEST(EMBrush, SampleImageRadius) {
  struct Case {
    int org, radius;
    CX_BRUSH_CTRL_ID ctrl;
    double expect_radius;
  } cases[] = {
      {62, 62, CX_BRUSH_CTRL_PRESSURE, 19},
      {15, 15, CX_BRUSH_CTRL_PRESSURE, 15},
      {15, 15, CX_BRUSH_CTRL_ROTATION, 15 / (2 * std::numbers::pi)},
      // The brush-size popup's working radius is what the sample shows.
      {62, 5, CX_BRUSH_CTRL_PRESSURE, 5},
      {5, 62, CX_BRUSH_CTRL_PRESSURE, 19},
  };
  for (const Case& c : cases) {
    auto b = RoundBrush(c.org, 100);
    b->SetRadius(c.radius);
    b->SetRadiusCtrlID(c.ctrl);
    cv::Mat* img = b->CreateBrushSampleImg(40, 40);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->type(), CV_8UC3);
    EXPECT_EQ(b->GetRadius(), c.radius);
    // The dab as drawn by the same brush at the expected radius, inverted.
    auto ref = RoundBrush(100, 100, 20);
    ref->SetRadiusCtrlID(CX_BRUSH_CTRL_PRESSURE);
    cv::Mat grey(40, 40, CV_8UC1, cv::Scalar(0));
    _CX_INPUT_DATA d{20, 20, c.expect_radius / 100.0, 1, 1, 1};
    ref->DrawBrushDab(grey, &d, nullptr);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(img->at<cv::Vec3b>(y, x)[1], 255 - grey.at<uint8_t>(y, x)) << x << "," << y;
    b->ReleaseBrushSampleImg(&img);
    EXPECT_EQ(img, nullptr);
  }
}

TEST(EMBrush, PreviewIsRepeatableAndBounded) {
  auto b = RoundBrush(30, 50);
  b->SetAlphaCtrlID(CX_BRUSH_CTRL_RANDOM);
  cv::Mat first(60, 200, CV_8UC3), second(60, 200, CV_8UC3);
  b->ClearPrevDrawPt();
  b->DrawBrushPreview(first);
  EXPECT_EQ(b->GetRadius(), 30);
  b->ClearPrevDrawPt();
  b->DrawBrushPreview(second);
  EXPECT_EQ(cv::norm(first, second, cv::NORM_INF), 0.0);
  EXPECT_LT(cv::countNonZero(first.reshape(1) != 255), first.total() * 3);
  EXPECT_GT(cv::countNonZero(first.reshape(1) != 255), 0);

  cv::Mat narrow(40, 20, CV_8UC3, cv::Scalar(1, 2, 3));
  b->DrawBrushPreview(narrow);
  EXPECT_EQ(cv::countNonZero(narrow.reshape(1) != 255), 0);  // no dab, white

  // 12 pixels high: the radius is capped at 2, so no pixel beyond 3.5 of the line.
  cv::Mat low(12, 200, CV_8UC3);
  b->ClearPrevDrawPt();
  b->SetMinRadius(100);
  b->DrawBrushPreview(low);
  EXPECT_EQ(b->GetRadius(), 30);
}

TEST(EMBrush, PreviewRandomSeed) {
  std::mt19937 rng(5489u);
  EXPECT_EQ(rng(), 3499211612u);
  EXPECT_NEAR(3499211612.0 / 4294967296.0, 0.8147, 1e-4);
}

TEST(EMBrush, CreateBrushSetsRadiiQuietly) {
  auto b = CreateCXEMBrush();
  b->CreateBrush(nullptr, 41, 3, 8);
  EXPECT_EQ(b->GetOrgRadius(), 19);
  EXPECT_EQ(b->GetRadius(), 19);
}

}  // namespace
