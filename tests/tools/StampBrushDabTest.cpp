// The dab stamp against a per-pixel reference built from the brush's own
// falloff, on block images whose block grid is shifted, at the corners and off
// the image, for layers (BGRA) and the mask, in each vector form the
// processor runs (SSE2 and AVX2).
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <vector>

#include "StampBrushDab.h"
#include "compositing/RowDispatch.h"

namespace {

using cx::compositing::SimdLevel;

// The stamp's forms: SSE2, and AVX2 where the processor has it. The level is
// put back when the scope ends.
std::vector<SimdLevel> StampLevels() {
  std::vector<SimdLevel> levels{SimdLevel::kSse2};
  if (cx::compositing::SupportedSimdLevel() == SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
  return levels;
}

struct LevelScope {
  SimdLevel was = cx::compositing::ActiveSimdLevel();
  explicit LevelScope(SimdLevel level) { cx::compositing::SetSimdLevel(level); }
  ~LevelScope() { cx::compositing::SetSimdLevel(was); }
};

std::shared_ptr<CXEMBrush> MakeBrush(int radius, int hardness) {
  auto b = CreateCXEMBrush();
  b->SetOrgRadius(radius);
  b->SetRadius(radius);
  b->SetHardness(hardness);
  b->SetInterval(0);
  b->SetMinAlpha(0);
  b->SetMinRadius(0);
  return b;
}

// The pixel rule for one coverage value v (texture already applied) at a
// pixel of a plain image. The colour's own alpha plays no part.
void ApplyRule(cv::Mat& ref, int x, int y, int v, TskPixel32 c) {
  if (ref.channels() == 4) {
    auto& p = ref.at<cv::Vec4b>(y, x);
    if (p[3] == 0) {
      p = cv::Vec4b(c.b, c.g, c.r, static_cast<uint8_t>(v));
    } else if (p[3] == 255) {
      p = cv::Vec4b(c.b, c.g, c.r, 255);
    } else {
      p[3] = static_cast<uint8_t>(255 - (((255 - p[3]) * (255 - v)) >> 8));
    }
  } else {
    auto& p = ref.at<uint8_t>(y, x);
    p = CXEMBrush::CombineDabValue(p, v);
  }
}

// Reference: the pixel rule applied pixel by pixel to a plain image.
void ReferenceDab(const CXEMBrush& b, TskPixel32 c, cv::Mat& ref, const _CX_INPUT_DATA& d, double opacity) {
  _BRUSH_CTRL k;
  b.GetBrushCtrl(&k, &d);
  if (!(k.radius > 0)) return;
  const double r = k.radius;
  const double fade = std::min((1.0 - b.GetHardnessFraction()) * r + 1.5, r);
  const int a = CXEMBrush::AlphaToByte(k.alpha * opacity);
  const cv::Mat& tex = b.GetTexture();
  for (int y = 0; y < ref.rows; ++y)
    for (int x = 0; x < ref.cols; ++x) {
      int v = CXEMBrush::GetBrushFalloffAlpha(x, y, k.x, k.y, r - fade, r + 1.5, a);
      if (v == 0) continue;
      if (!tex.empty()) v = ((v * tex.at<uint8_t>(y & (tex.rows - 1), x & (tex.cols - 1))) >> 8) + 1;
      ApplyRule(ref, x, y, v, c);
    }
}

cv::Mat ToPlain(const IplImageExt& img) {
  cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC(img.GetChannels()), cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, img.GetWidth(), img.GetHeight(), 0, 0);
  return m;
}

// The bytes of the top-left block that lie left of or above the image (the
// block grid is shifted, so the block holds them): a dab clipped by the image
// edge must leave them 0.
bool OutsideTopLeftUntouched(const IplImageExt& img) {
  const cv::Mat* blk = img.GetBlockImgFromPos(0, 0);
  if (!blk) return true;
  const int col0 = img.x0 & TSK_BLOCK_MASK, row0 = img.y0 & TSK_BLOCK_MASK;
  for (int r = 0; r < blk->rows; ++r)
    for (int c = 0; c < blk->cols * blk->channels(); ++c)
      if ((r < row0 || c < col0 * blk->channels()) && blk->ptr<uint8_t>(r)[c] != 0) return false;
  return true;
}

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

// A painted rectangle lies inside the image.
void ExpectWithinImage(const RECT& rc, const IplImageExt& img) {
  if (rc.bottom == rc.top) return;
  EXPECT_GE(rc.left, 0);
  EXPECT_GE(rc.top, 0);
  EXPECT_LE(rc.right, img.GetWidth());
  EXPECT_LE(rc.bottom, img.GetHeight());
}

// The dabs painted something, exactly the reference's bytes, and nothing in
// the block bytes outside the image.
void ExpectPaintedAsReference(const IplImageExt& img, const cv::Mat& ref) {
  EXPECT_GT(cv::countNonZero(ref.reshape(1)), 0);
  EXPECT_TRUE(SameBytes(ToPlain(img), ref));
  EXPECT_TRUE(OutsideTopLeftUntouched(img));
}

// A 256 x 256 noise texture, written once and removed when the binary ends.
struct TextureFile {
  std::string path;
  TextureFile() {
    cv::Mat tex(256, 256, CV_8UC1);
    cv::randu(tex, 0, 256);
    path = (std::filesystem::temp_directory_path() / ("cx_test_tools_tex_" + std::to_string(::getpid()) + ".png"))
               .string();
    cv::imwrite(path, tex);
  }
  ~TextureFile() { std::remove(path.c_str()); }
};

std::string TexturePath() {
  static const TextureFile file;
  return file.path;
}

struct DabCase {
  int radius, hardness;
  double x, y, pressure;
  bool texture;
};

class StampBrushDabCases : public ::testing::TestWithParam<std::tuple<DabCase, int>> {};

TEST_P(StampBrushDabCases, MatchesReferenceOverSeveralDabs) {
  const DabCase dc = std::get<0>(GetParam());
  const int channels = std::get<1>(GetParam());
  for (const SimdLevel level : StampLevels()) {
    SCOPED_TRACE(cx::compositing::SimdLevelName(level));
    const LevelScope scope(level);
    auto b = MakeBrush(dc.radius, dc.hardness);
    if (dc.texture) {
      ASSERT_TRUE(b->AddTexture(TexturePath().c_str()));
    }
    const TskPixel32 colour = tskPixel32(10, 200, 30, 255);
    IplImageExt img;
    ASSERT_TRUE(img.Init(300, 260, 8, channels));
    // Shift the block grid so block edges do not fall on multiples of 128.
    ASSERT_TRUE(img.ExtendImage(37, 5, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
    cv::Mat ref = ToPlain(img);
    // Three overlapping dabs: the second and third meet partly covered pixels.
    for (int i = 0; i < 3; ++i) {
      _CX_INPUT_DATA d{dc.x + i * dc.radius * 0.6, dc.y + i * 0.3, dc.pressure, 0, 0, 0};
      b->ClearPrevDrawPt();
      ReferenceDab(*b, colour, ref, d, 0.8);
      ExpectWithinImage(StampBrushDab(*b, colour, img, d, 0.8), img);
    }
    ExpectPaintedAsReference(img, ref);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dabs, StampBrushDabCases,
    ::testing::Combine(::testing::Values(DabCase{2, 100, 50.3, 40.7, 1.0, false}, DabCase{8, 0, 90.5, 91.5, 0.7, false},
                                         DabCase{32, 50, 88, 120, 1.0, true}, DabCase{40, 100, 0, 0, 1.0, false},
                                         DabCase{40, 0, 299.5, 259.5, 0.5, true},
                                         DabCase{128, 30, 150, 130, 0.9, false}),
                       ::testing::Values(1, 4)));

// Dabs over pixels that are empty, opaque or partly covered, in runs and
// mixed within four neighbouring pixels, with a colour whose own alpha is
// not 255; some blocks absent. Layers and the mask against the reference.
TEST(StampBrushDab, OverMixedCoverageMatchesReference) {
  for (int channels : {4, 1}) {
    size_t blocks_of_first_form = 0;
    for (const SimdLevel level : StampLevels()) {
      SCOPED_TRACE(cx::compositing::SimdLevelName(level));
      const LevelScope scope(level);
      std::mt19937 rng(5);
      std::uniform_int_distribution<int> byte(0, 255), kind(0, 5);
      IplImageExt img;
      ASSERT_TRUE(img.Init(300, 260, 8, channels));
      ASSERT_TRUE(img.ExtendImage(37, 5, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
      // The left part is covered pixel by pixel; blocks right of x = 200 stay absent.
      for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < 200; ++x) {
          const int k = kind(rng);
          const int a = k < 2 ? 255 : k < 4 ? byte(rng) : 0;  // runs of one kind come from the row pattern below
          const int alpha = (y / 7) % 3 == 0 ? ((x / 9) % 2 ? 255 : 0) : a;
          if (channels == 4)
            img.SetPixel(x, y, tskPixel32(byte(rng), byte(rng), byte(rng), alpha));
          else
            img.SetMaskData(x, y, static_cast<uint8_t>(alpha));
        }
      cv::Mat ref = ToPlain(img);
      const TskPixel32 colour = tskPixel32(10, 200, 30, 180);
      const DabCase dabs[] = {{2, 100, 20.3, 30.6, 1.0, false},  {8, 50, 60.5, 70.5, 0.8, false},
                              {32, 50, 120.7, 100.2, 1.0, false}, {100, 30, 190.1, 140.9, 0.9, false},
                              {60, 100, 10.0, 250.0, 1.0, false}, {16, 0, 197.0, 20.0, 0.6, false}};
      for (const DabCase& dc : dabs) {
        auto b = MakeBrush(dc.radius, dc.hardness);
        _CX_INPUT_DATA d{dc.x, dc.y, dc.pressure, 0, 0, 0};
        b->ClearPrevDrawPt();
        ReferenceDab(*b, colour, ref, d, 0.9);
        StampBrushDab(*b, colour, img, d, 0.9);
      }
      EXPECT_TRUE(SameBytes(ToPlain(img), ref)) << channels << " channels";
      // Every form creates a block only where a value lands: the same blocks.
      if (blocks_of_first_form == 0) blocks_of_first_form = img.GetBlockCount();
      EXPECT_EQ(img.GetBlockCount(), blocks_of_first_form) << channels << " channels";
    }
  }
}

TEST(StampBrushDab, OffTheImageChangesNothingAndCreatesNoBlock) {
  auto b = MakeBrush(10, 100);
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 4));
  for (_CX_INPUT_DATA d : {_CX_INPUT_DATA{-13, 50, 1}, _CX_INPUT_DATA{50, 113, 1}, _CX_INPUT_DATA{1e12, -1e12, 1},
                           _CX_INPUT_DATA{std::nan(""), 3, 1}}) {
    b->ClearPrevDrawPt();
    RECT rc = StampBrushDab(*b, tskPixel32(1, 2, 3, 255), img, d);
    EXPECT_EQ(rc.top, rc.bottom);
  }
  EXPECT_EQ(img.GetBlockCount(), 0u);
}

TEST(StampBrushDab, SpacingSkipsCloseDabsAndKeepsLastPosition) {
  auto b = MakeBrush(10, 100);
  b->SetInterval(50);  // 5 pixels at full pressure
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 1));
  b->ClearPrevDrawPt();
  EXPECT_NE(StampBrushDab(*b, {}, img, {50, 50, 1}).bottom, 0);
  EXPECT_EQ(StampBrushDab(*b, {}, img, {53, 50, 1}).bottom, 0);
  double x, y;
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_NE(StampBrushDab(*b, {}, img, {55, 50, 1}).bottom, 0);
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, 55);
}

TEST(StampBrushDab, RepaintingNeverLowersAlphaAndOpaquePixelsTakeTheColour) {
  auto b = MakeBrush(6, 100);
  IplImageExt img;
  ASSERT_TRUE(img.Init(40, 40, 8, 4));
  img.SetPixel(20, 20, tskPixel32(1, 1, 1, 255));  // opaque: repainted
  img.SetPixel(21, 20, tskPixel32(5, 6, 7, 100));  // partial: colour kept, alpha grows
  const TskPixel32 c = tskPixel32(200, 100, 50, 255);
  b->ClearPrevDrawPt();
  StampBrushDab(*b, c, img, {20.5, 20.5, 0.5}, 1.0);
  TskPixel32 p;
  img.GetPixel(20, 20, &p);
  EXPECT_EQ(p.value, c.value);
  img.GetPixel(21, 20, &p);
  EXPECT_EQ(p.b, 5);
  EXPECT_GT(p.a, 100);
  cv::Mat before = ToPlain(img);
  b->ClearPrevDrawPt();
  StampBrushDab(*b, c, img, {20.5, 20.5, 0.2}, 0.3);
  cv::Mat after = ToPlain(img);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_GE(after.at<cv::Vec4b>(y, x)[3], before.at<cv::Vec4b>(y, x)[3]);
}

TEST(StampBrushDab, TextureTouchesOnlyPixelsInsideTheOuterRadius) {
  auto b = MakeBrush(20, 100);
  ASSERT_TRUE(b->AddTexture(TexturePath().c_str()));
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 1));
  b->ClearPrevDrawPt();
  StampBrushDab(*b, {}, img, {50, 50, 1});
  uint8_t v = 1;
  // The rectangle's corners lie outside the disc: untouched.
  img.GetMaskData(30, 30, &v);
  EXPECT_EQ(v, 0);
  img.GetMaskData(50, 50, &v);
  EXPECT_GE(v, 1);
}

// A picture brush of 30 x 20 whose values vary across it (a ramp with a
// hole), so a stamp that lands shifted or mirrored shows.
std::shared_ptr<CXImgBrush> MakePictureBrush() {
  std::vector<uint8_t> data(30 * 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) data[y * 30 + x] = (x > 10 && x < 16 && y > 6 && y < 12) ? 0 : 40 + x * 7;
  auto b = CreateCXImgBrush();
  b->CreateBrush(data.data(), 30, 20, 8);
  b->SetInterval(0);
  b->SetMinRadius(0);
  b->SetMinAlpha(0);
  return b;
}

// Reference for a picture dab: the stamp BltBrushData leaves in a whole plain
// picture, each value weighted by the dab's opacity byte and the texel, then
// the pixel rule wherever the value is not 0.
void ReferencePictureDab(CXImgBrush& b, TskPixel32 c, cv::Mat& ref, const _CX_INPUT_DATA& d) {
  cv::Mat stamp(ref.rows, ref.cols, CV_8UC1, cv::Scalar(0));
  RECT rc;
  b.ClearPrevDrawPt();
  b.BltBrushData(stamp, &d, &rc);
  _BRUSH_CTRL k;
  b.GetBrushCtrl(&k, &d);
  const int a = CXEMBrush::AlphaToByte(k.alpha);
  const cv::Mat& tex = b.GetTexture();
  for (int y = 0; y < ref.rows; ++y)
    for (int x = 0; x < ref.cols; ++x) {
      int v = stamp.at<uint8_t>(y, x) * a / 255;
      if (v == 0) continue;
      if (!tex.empty()) v = ((v * tex.at<uint8_t>(y & (tex.rows - 1), x & (tex.cols - 1))) >> 8) + 1;
      ApplyRule(ref, x, y, v, c);
    }
}

struct PictureCase {
  double x, y, pressure;  // pressure drives the radius and the opacity
  bool texture;
};

class StampPictureDabCases : public ::testing::TestWithParam<std::tuple<PictureCase, int>> {};

// Overlapping picture dabs at several places, clipped by every edge, with
// and without a texture, on layers and the mask, against the reference.
TEST_P(StampPictureDabCases, MatchesReferenceOverSeveralDabs) {
  const PictureCase pc = std::get<0>(GetParam());
  const int channels = std::get<1>(GetParam());
  auto b = MakePictureBrush();
  if (pc.texture) {
    ASSERT_TRUE(b->AddTexture(TexturePath().c_str()));
  }
  b->SetRadius(40);  // stamped at up to 40 / 15 of its size
  const TskPixel32 colour = tskPixel32(10, 200, 30, 180);
  IplImageExt img;
  ASSERT_TRUE(img.Init(300, 260, 8, channels));
  ASSERT_TRUE(img.ExtendImage(37, 5, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
  cv::Mat ref = ToPlain(img);
  for (int i = 0; i < 3; ++i) {
    _CX_INPUT_DATA d{pc.x + i * 9.3, pc.y + i * 4.6, pc.pressure, 0, 0, 0};
    ReferencePictureDab(*b, colour, ref, d);
    b->ClearPrevDrawPt();
    ExpectWithinImage(StampPictureDab(*b, colour, img, d), img);
  }
  ExpectPaintedAsReference(img, ref);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StampPictureDabCases,
                         ::testing::Combine(::testing::Values(PictureCase{100.5, 90.2, 1.0, false},
                                                              PictureCase{150, 120, 0.6, true},
                                                              PictureCase{2, 3, 1.0, false},
                                                              PictureCase{280.7, 250.1, 0.8, true},
                                                              PictureCase{126.9, 127.5, 0.35, false}),
                                           ::testing::Values(1, 4)));

TEST(StampPictureDab, KeepsTheSpacingAndPaintsNothingWithoutAPictureOrOffTheImage) {
  auto b = MakePictureBrush();
  b->SetInterval(50);  // half the dab radius of 15
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 4));
  b->ClearPrevDrawPt();
  EXPECT_NE(StampPictureDab(*b, {}, img, {50, 50, 1}).bottom, 0);
  EXPECT_EQ(StampPictureDab(*b, {}, img, {55, 50, 1}).bottom, 0);  // 5 < 7.5
  double x, y;
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_NE(StampPictureDab(*b, {}, img, {58, 50, 1}).bottom, 0);

  IplImageExt empty_img;
  ASSERT_TRUE(empty_img.Init(100, 100, 8, 4));
  // Far off the image: nothing painted, no block made, the last dab moved.
  b->ClearPrevDrawPt();
  EXPECT_EQ(StampPictureDab(*b, {}, empty_img, {-60, 50, 1}).bottom, 0);
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, -60);
  // Zero pressure is a dab of radius 0.
  b->ClearPrevDrawPt();
  EXPECT_EQ(StampPictureDab(*b, {}, empty_img, {50, 50, 0}).bottom, 0);
  // A brush without a picture.
  auto none = CreateCXImgBrush();
  EXPECT_EQ(StampDab(*none, {}, empty_img, {50, 50, 1}).bottom, 0);
  EXPECT_EQ(empty_img.GetBlockCount(), 0u);
}

TEST(StampDab, TakesEachKindOfBrushToItsStamp) {
  for (int kind : {0, 1}) {
    std::shared_ptr<CXBrush> b;
    if (kind == 0) b = MakePictureBrush();
    else b = MakeBrush(10, 100);
    IplImageExt via, direct;
    ASSERT_TRUE(via.Init(64, 64, 8, 4));
    ASSERT_TRUE(direct.Init(64, 64, 8, 4));
    const TskPixel32 c = tskPixel32(1, 2, 3, 255);
    const _CX_INPUT_DATA d{30.5, 31.5, 0.9};
    b->ClearPrevDrawPt();
    const RECT rv = StampDab(*b, c, via, d);
    b->ClearPrevDrawPt();
    const RECT rd = kind == 0 ? StampPictureDab(static_cast<CXImgBrush&>(*b), c, direct, d)
                              : StampBrushDab(static_cast<CXEMBrush&>(*b), c, direct, d);
    EXPECT_NE(rv.bottom, 0) << kind;
    EXPECT_EQ(rv.left, rd.left) << kind;
    EXPECT_EQ(rv.bottom, rd.bottom) << kind;
    EXPECT_TRUE(SameBytes(ToPlain(via), ToPlain(direct))) << kind;
  }
}

}  // namespace
