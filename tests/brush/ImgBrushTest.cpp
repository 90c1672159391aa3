// The image brush: pictures from files and data, nominal radius, stamping,
// rescaling, sample image and preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "BrushTestFixture.h"
#include "canvex/CXImgBrush.h"

namespace {

// Feeds pictures to an image brush, from files or as 8-bit arrays, and checks the single-channel
// map it makes of them, where a higher value paints more. From that map comes a nominal radius,
// and a stamp, the working picture and the preview are sized against it. Results are read back
// through the brush's getters, the radius changes sent to a listener, and the pixels and rectangle
// that a stamp leaves. The temporary folder, the log and the alert list come from the base
// fixture.
class ImgBrush : public BrushTest {};

// Keeps each change as a pair of old and new radius, so a test can check the values and also how
// many notifications came.
struct RadiusListener : CXBrushEventListener {
  std::vector<std::pair<int, int>> radius;
  void OnChangeBrushRadius(int o, int n) override { radius.emplace_back(o, n); }
};

TEST_F(ImgBrush, LoadPictureFiles) {
  cv::Mat bgr(60, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  // The black block covers columns 10 to 29 and rows 10 to 14, so the probe at row 12, column 15
  // falls inside it and the one at row 40, column 60 outside.
  bgr(cv::Rect(10, 10, 20, 5)).setTo(cv::Scalar(0, 0, 0));
  // White is 65535 at this depth, so the loader has to bring the values down to 8 bits to give the
  // same map as the other pictures.
  cv::Mat grey16(60, 100, CV_16UC1, cv::Scalar(65535));
  grey16(cv::Rect(10, 10, 20, 5)).setTo(0);
  cv::Mat grey8(60, 100, CV_8UC1, cv::Scalar(255));
  grey8(cv::Rect(10, 10, 20, 5)).setTo(0);
  cv::Mat bgra(60, 100, CV_8UC4, cv::Scalar(255, 255, 255, 255));
  bgra(cv::Rect(10, 10, 20, 5)).setTo(cv::Scalar(0, 0, 0, 255));
  // Black where it is transparent, as many painting programs save it: the
  // transparent part paints nothing, a half-transparent black pixel half.
  cv::Mat clear(60, 100, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  clear(cv::Rect(10, 10, 20, 5)).setTo(cv::Scalar(0, 0, 0, 255));
  clear.at<cv::Vec4b>(50, 80) = cv::Vec4b(0, 0, 0, 128);
  const std::pair<const char*, cv::Mat> files[] = {{"bgr.png", bgr},   {"grey16.png", grey16}, {"grey8.png", grey8},
                                                   {"bgra.png", bgra}, {"clear.png", clear}};
  for (const auto& [name, img] : files) {
    std::string p = dir_.File(name);
    ASSERT_TRUE(cv::imwrite(p, img));
    auto b = CreateCXImgBrush();
    RadiusListener l;
    b->AddEventListener(&l);
    ASSERT_TRUE(b->LoadBrushImg(p.c_str())) << name;
    const cv::Mat& src = b->GetOrgBrushData();
    EXPECT_EQ(src.type(), CV_8UC1);
    EXPECT_EQ(src.size(), cv::Size(100, 60));
    EXPECT_EQ(src.at<uint8_t>(12, 15), 255) << name;  // black paints
    EXPECT_EQ(src.at<uint8_t>(40, 60), 0) << name;
    if (img.channels() == 4) {
      // Only clear.png has alpha 128 here and gives 128. The same pixel in bgra.png is opaque
      // white and gives 0.
      EXPECT_EQ(src.at<uint8_t>(50, 80), img.at<cv::Vec4b>(50, 80)[3] == 128 ? 128 : 0) << name;
    }
    // For a file the nominal radius is half the longer side of the whole picture, 100 / 2 = 50,
    // however small the painted block is.
    EXPECT_EQ(b->GetOrgRadius(), 50);
    EXPECT_EQ(b->GetRadius(), 50);
    // A new brush starts at radius 1, and a load reports the change exactly once.
    EXPECT_EQ(l.radius, (std::vector<std::pair<int, int>>{{1, 50}}));
    EXPECT_EQ(b->GetBrushImgPath(), p);
    EXPECT_EQ(cv::norm(b->GetBrushData(), src, cv::NORM_INF), 0.0);
  }
}

TEST_F(ImgBrush, LoadFailures) {
  auto b = CreateCXImgBrush();
  std::string missing = dir_.File("nope.png");
  EXPECT_FALSE(b->LoadBrushImg(missing.c_str()));
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_1, "cant find brush image"));
  // The path is kept even though the load failed, so a path alone does not mean that there is a
  // picture.
  EXPECT_EQ(b->GetBrushImgPath(), missing);
  EXPECT_FALSE(b->HasBrushImg());
  std::string dot = dir_.File("dot.png");
  // Half of one pixel is 0 in whole numbers, and a brush without a radius is refused.
  ASSERT_TRUE(cv::imwrite(dot, cv::Mat(1, 1, CV_8UC1, cv::Scalar(0))));
  EXPECT_FALSE(b->LoadBrushImg(dot.c_str()));  // radius 0
  EXPECT_FALSE(b->HasBrushImg());
  // A damaged picture file: its first bytes only.
  cv::Mat good(64, 64, CV_8UC3, cv::Scalar(0, 0, 0));
  std::vector<uint8_t> png;
  ASSERT_TRUE(cv::imencode(".png", good, png));
  std::string cut = dir_.File("cut.png");
  // A PNG signature and header chunk take 33 bytes, so 40 bytes still look like a PNG but hold no
  // complete pixel data. The temporary stream closes at the end of the statement, which puts the
  // bytes on disk before the load.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 40);
  EXPECT_FALSE(b->LoadBrushImg(cut.c_str()));
  EXPECT_FALSE(b->HasBrushImg());
  EXPECT_FALSE(b->AddTexture(cut.c_str()));
  EXPECT_EQ(AlertCount("ブラシテクスチャが読み込めませんでした"), 1u);
  // Each alert names the texture: several brushes may fail together at start.
  EXPECT_EQ(AlertCount(cut), 1u);
  std::string odd = dir_.File("odd.png");
  // This picture is intact, so it gets past reading and is turned down as a texture, with a
  // different alert from the damaged file.
  ASSERT_TRUE(cv::imwrite(odd, cv::Mat(300, 300, CV_8UC3, cv::Scalar(0, 0, 0))));
  EXPECT_FALSE(b->AddTexture(odd.c_str()));
  EXPECT_EQ(AlertCount("不正なブラシテクスチャです"), 1u);
  EXPECT_EQ(AlertCount(odd), 1u);
  alerts_.clear();
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(ImgBrush, CreateBrushFromData) {
  std::vector<uint8_t> data(40 * 40, 0);
  for (int y = 5; y < 15; ++y)
    for (int x = 8; x < 28; ++x) data[y * 40 + x] = 200;
  auto b = CreateCXImgBrush();
  RadiusListener l;
  b->AddEventListener(&l);
  b->CreateBrush(data.data(), 40, 40, 8);
  // For raw data the radius comes from the painted part, not from the array size: columns 8 to 27
  // and rows 5 to 14 make 20 x 10, and half the longer side is 10.
  EXPECT_EQ(b->GetOrgRadius(), 10);
  EXPECT_EQ(l.radius, (std::vector<std::pair<int, int>>{{1, 10}}));
  POINT c;
  // The centre is that of the painted block too: 8 + 10 = 18 and 5 + 5 = 10, where the middle of
  // the array would be 20, 20.
  b->GetBrushCenter(&c);
  EXPECT_EQ(c.x, 18);
  EXPECT_EQ(c.y, 10);
  EXPECT_EQ(b->GetBrushSize(), cv::Size(40, 40));
  std::vector<uint8_t> other(16 * 16, 255);
  b->CreateBrush(other.data(), 16, 16, 8);  // only once
  EXPECT_EQ(b->GetBrushSize(), cv::Size(40, 40));
  EXPECT_EQ(l.radius.size(), 1u);

  // Two ways to reach radius 0: a painted picture of a single pixel, and an 8 x 8 one with nothing
  // painted in it.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{8, 8}}) {
    std::vector<uint8_t> blank(static_cast<size_t>(w) * h, w == 1 ? 255 : 0);
    auto e = CreateCXImgBrush();
    e->CreateBrush(blank.data(), w, h, 8);
    EXPECT_FALSE(e->HasBrushImg()) << w;  // radius 0 is refused
  }
}

// A fully painted square, so the nominal radius is side / 2. Interval 0 lets a test stamp
// repeatedly without dabs being dropped for lying too close together.
std::shared_ptr<CXImgBrush> SquareBrush(int side, uint8_t value) {
  std::vector<uint8_t> data(static_cast<size_t>(side) * side, value);
  auto b = CreateCXImgBrush();
  b->CreateBrush(data.data(), side, side, 8);
  b->SetInterval(0);
  return b;
}

TEST_F(ImgBrush, StampScalesAndKeepsTheLargerValue) {
  auto b = SquareBrush(20, 200);  // nominal radius 10
  ASSERT_EQ(b->GetOrgRadius(), 10);
  cv::Mat target(50, 50, CV_8UC1, cv::Scalar(100));
  _CX_INPUT_DATA d{25.0, 25.0, 0.5, 0, 0, 0};  // dab radius 5: half size
  RECT rc;
  b->BltBrushData(target, &d, &rc);
  // Centre 25 minus radius 5 gives 20, and right and bottom are exclusive, so the stamp covers 10
  // x 10 = 100 pixels.
  EXPECT_EQ(rc.left, 20);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right, 30);
  EXPECT_EQ(rc.bottom, 30);
  EXPECT_EQ(cv::countNonZero(target == 200), 100);
  EXPECT_EQ(target.at<uint8_t>(19, 19), 100);

  auto faint = SquareBrush(20, 50);
  faint->BltBrushData(target, &d, &rc);
  EXPECT_EQ(cv::countNonZero(target == 200), 100);  // 50 never lowers

  cv::Mat corner(50, 50, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA origin{0.0, 0.0, 1.0, 0, 0, 0};
  b->BltBrushData(corner, &origin, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.right, 10);
  EXPECT_EQ(rc.bottom, 10);
  EXPECT_EQ(cv::countNonZero(corner), 100);  // the lower right quarter of a 20 x 20 stamp

  auto spaced = SquareBrush(20, 200);
  // The first dab becomes the previous point. The second lies at distance 0 from it, under the
  // interval of 20, so it is skipped and its rectangle comes back empty.
  spaced->SetInterval(20);
  spaced->BltBrushData(corner, &origin, &rc);
  spaced->BltBrushData(corner, &origin, &rc);
  EXPECT_EQ(rc.right, 0);  // too close to the previous dab
}

// A target holding only a piece of the image gets the stamp where the whole
// image would, clipped to the piece, and the touched area in image
// coordinates.
TEST_F(ImgBrush, StampIntoAPieceLandsWhereItWouldInTheWholeImage) {
  std::vector<uint8_t> data(30 * 20);
  // Values run from 30 to 229 and differ between neighbours, so a stamp shifted by one pixel
  // shows, and no stamped pixel can pass for the zero background.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(30 + i % 200);
  auto b = CreateCXImgBrush();
  b->CreateBrush(data.data(), 30, 20, 8);  // nominal radius 15
  b->SetInterval(0);
  // The picture scales by radius / 15. A tiny radius still gives at least one pixel, while radius
  // 0 or a brush without a picture gives an empty size.
  EXPECT_EQ(b->GetStampSize(15), cv::Size(30, 20));
  EXPECT_EQ(b->GetStampSize(7.5), cv::Size(15, 10));
  EXPECT_EQ(b->GetStampSize(0.1), cv::Size(1, 1));
  EXPECT_EQ(b->GetStampSize(0), cv::Size(0, 0));
  EXPECT_EQ(CreateCXImgBrush()->GetStampSize(10), cv::Size(0, 0));

  struct Piece {
    int x, y, w, h;
  };
  const _CX_INPUT_DATA d{40.7, 33.2, 0.8, 0, 0, 0};  // dab radius 12: a 24 x 16 stamp at (28, 25)
  cv::Mat whole(80, 80, CV_8UC1, cv::Scalar(0));
  RECT whole_rc;
  b->ClearPrevDrawPt();
  b->BltBrushData(whole, &d, &whole_rc);
  ASSERT_EQ(whole_rc.left, 28);
  ASSERT_EQ(whole_rc.bottom, 41);
  // In turn: the whole image, exactly the stamp, a strip cutting it on both sides, a piece over
  // its right edge, one reaching beyond the image at the top left, and one that misses it.
  for (const Piece p : {Piece{0, 0, 80, 80}, Piece{28, 25, 24, 16}, Piece{30, 20, 10, 40}, Piece{45, 30, 30, 30},
                        Piece{-10, -10, 45, 40}, Piece{60, 60, 10, 10}}) {
    cv::Mat piece(p.h, p.w, CV_8UC1, cv::Scalar(0));
    RECT rc;
    b->ClearPrevDrawPt();
    b->BltBrushData(piece, POINT{p.x, p.y}, &d, &rc);
    const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
    // Clamping also covers the miss: for the piece at 60, 60 all four edges become 60, an empty
    // rectangle at its corner.
    EXPECT_EQ(rc.left, std::clamp<int>(whole_rc.left, p.x, p.x + p.w)) << at;
    EXPECT_EQ(rc.top, std::clamp<int>(whole_rc.top, p.y, p.y + p.h)) << at;
    EXPECT_EQ(rc.right, std::clamp<int>(whole_rc.right, p.x, p.x + p.w)) << at;
    EXPECT_EQ(rc.bottom, std::clamp<int>(whole_rc.bottom, p.y, p.y + p.h)) << at;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const int ix = p.x + x, iy = p.y + y;
        // Pixels of a piece that lie outside the 80 x 80 image have no counterpart there and must
        // stay 0.
        const uint8_t want = ix >= 0 && iy >= 0 && ix < 80 && iy < 80 ? whole.at<uint8_t>(iy, ix) : 0;
        ASSERT_EQ(piece.at<uint8_t>(y, x), want) << at << " pixel " << ix << "," << iy;
      }
  }
}

TEST_F(ImgBrush, SetBrushRadiusBuildsTheWorkingPicture) {
  auto b = SquareBrush(20, 255);
  b->SetBrushRadius(5);
  EXPECT_EQ(b->GetRadius(), 5);
  EXPECT_EQ(b->GetBrushSize(), cv::Size(10, 10));
  // The radius already reads 20 when SetBrushRadius gets the same number, and the working picture
  // must still end at 20 * 20 / 10 = 40 pixels a side.
  b->SetRadius(20);
  b->SetBrushRadius(20);
  EXPECT_EQ(b->GetBrushSize(), cv::Size(40, 40));
  EXPECT_EQ(b->GetOrgBrushData().size(), cv::Size(20, 20));
}

TEST_F(ImgBrush, SampleImage) {
  auto small = SquareBrush(32, 255);
  cv::Mat* img = small->CreateBrushSampleImg(64, 64);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->type(), CV_8UC3);
  // The margin is (64 - 32) / 2 = 16, so the brush covers 16 to 47 in black on white.
  EXPECT_EQ(img->at<cv::Vec3b>(16, 16), cv::Vec3b(0, 0, 0));  // centred, own size
  EXPECT_EQ(img->at<cv::Vec3b>(47, 47), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(img->at<cv::Vec3b>(15, 15), cv::Vec3b(255, 255, 255));
  small->ReleaseBrushSampleImg(&img);

  std::vector<uint8_t> wide(100 * 50, 255);
  auto b = CreateCXImgBrush();
  b->CreateBrush(wide.data(), 100, 50, 8);
  img = b->CreateBrushSampleImg(64, 64);
  // Keeping the 2:1 proportions would leave white bands, so no nonzero byte means that both sides
  // were fitted separately.
  EXPECT_EQ(cv::countNonZero(img->reshape(1)), 0);  // squeezed over the whole image
  b->ReleaseBrushSampleImg(&img);
  EXPECT_EQ(img, nullptr);
}

TEST_F(ImgBrush, Preview) {
  auto b = SquareBrush(20, 255);
  cv::Mat narrow(40, 10, CV_8UC3, cv::Scalar(0, 0, 0));
  b->DrawBrushPreview(narrow);
  // Too narrow for a stroke, the image still has its black content replaced with white.
  EXPECT_EQ(cv::countNonZero(narrow.reshape(1) != 255), 0);
  cv::Mat wide(60, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  b->DrawBrushPreview(wide);
  int dark = cv::countNonZero(wide.reshape(1) == 0);
  EXPECT_GT(dark, 0);
  // Left unfilled on purpose: matching the first preview shows that every pixel is written and
  // that drawing once does not alter the next result.
  cv::Mat again(60, 200, CV_8UC3);
  b->DrawBrushPreview(again);
  EXPECT_EQ(cv::norm(wide, again, cv::NORM_INF), 0.0);
}

}  // namespace
