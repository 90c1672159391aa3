#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ShortMemory.h"
#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LogCapture.h"
#include "canvex/UpdateData.h"
#include "engine/CodecImage.h"

namespace {

TskPixel32 Px(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return tskPixel32(b, g, r, a); }

class CanvexFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init(".\\config.ini", "test_engine", ".\\log"));
  }
  void TearDown() override { c_.End(); }

  static TskPixel32 PixelOf(const std::shared_ptr<ImgFile>& f, int x, int y) {
    TskPixel32 p = Px(1, 2, 3, 4);
    f->GetLayerAtIndex(0)->GetPixel(x, y, &p);
    return p;
  }
  static std::string UndoName(const std::shared_ptr<ImgFile>& f, int i) {
    return f->GetUndoHandleAt(i)->m_HandleName;
  }

  TempDir dir_;
  LogCapture log_;
  Canvex c_;
};

TEST_F(CanvexFilesTest, NewDocumentHasOneFilledLayerAndAHistoryMark) {
  const TskPixel32 red = Px(0, 0, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(4, 3, &red);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c_.GetActiveFile(), f);
  EXPECT_EQ(c_.GetImgFileCount(), 1u);
  EXPECT_EQ(c_.GetNowActiveFileSize(), cv::Size(4, 3));
  EXPECT_EQ(f->GetLayerSize(), 1);
  EXPECT_EQ(f->GetSelectLayer().lock(), f->GetLayerAtIndex(0));
  std::string name(f->GetLayerAtIndex(0)->GetNameSize() + 1, '\0');
  f->GetLayerAtIndex(0)->GetName(name.data());
  EXPECT_STREQ(name.c_str(), "レイヤー0");
  EXPECT_EQ(PixelOf(f, 3, 2), red);
  ASSERT_EQ(f->GetUndoHandleSize(), 1u);
  EXPECT_EQ(UndoName(f, 0), "新規ファイル作成");
  EXPECT_EQ(f->GetNumOfHistory(), c_.GetNumOfHistory());

  for (auto [w, h] : {std::pair{0, 3}, {4, -1}, {1 << 16, 1 << 16}}) {
    EXPECT_EQ(c_.CreateNewFile(w, h, &red), nullptr) << w << "x" << h;
  }
  EXPECT_EQ(c_.GetImgFileCount(), 1u);
}

// A transparent new document costs what is painted on it: its layer holds no
// block until something is drawn, and reads transparent everywhere.
TEST_F(CanvexFilesTest, TransparentNewDocumentHoldsNoBlocks) {
  const TskPixel32 clear = Px(0, 0, 0, 0), clear_white = Px(255, 255, 255, 0);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(4000, 3000, &clear);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetLayerAtIndex(0)->GetLayerImage()->GetBlockCount(), 0u);
  EXPECT_EQ(PixelOf(f, 3999, 2999), clear);
  // Colour under alpha 0 is kept as asked.
  std::shared_ptr<ImgFile> g = c_.CreateNewFile(40, 30, &clear_white);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PixelOf(g, 39, 29), clear_white);
}

TEST_F(CanvexFilesTest, ImageFilesLoadThroughTheCodecs) {
  struct Case {
    const char* name;
    cv::Mat image;
    TskPixel32 want;
  };
  const Case cases[] = {
      {"deep.png", cv::Mat(3, 2, CV_16UC3, cv::Scalar(65535, 0, 32896)), Px(255, 0, 128, 255)},
      {"grey.png", cv::Mat(3, 2, CV_8UC1, cv::Scalar(90)), Px(90, 90, 90, 255)},
      {"rgba.png", cv::Mat(3, 2, CV_8UC4, cv::Scalar(10, 20, 30, 40)), Px(10, 20, 30, 40)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir_.File(k.name);
    ASSERT_TRUE(cv::imwrite(path, k.image));
    std::shared_ptr<ImgFile> f = c_.LoadImgFile(path.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c_.GetActiveFile(), f);
    EXPECT_EQ(f->GetPath(), path);
    EXPECT_EQ(f->GetImgSize(), cv::Size(2, 3));
    EXPECT_EQ(PixelOf(f, 1, 2), k.want);
    EXPECT_EQ(UndoName(f, 0), "ファイル読み込み");
  }
  WriteAllBytes(dir_.File("broken.png"), {1, 2, 3});
  EXPECT_EQ(c_.LoadImgFile(dir_.File("broken.png").c_str()), nullptr);
  EXPECT_EQ(c_.LoadImgFile(dir_.File("missing.png").c_str()), nullptr);
  EXPECT_EQ(c_.GetImgFileCount(), 3u);
}

// A picture wider and taller than a block, its height not a whole number of
// blocks, opens to the byte in each form the codecs give (the layer is
// filled a row of blocks at a time).
TEST_F(CanvexFilesTest, ALargePictureOpensToTheByte) {
  constexpr int kWidth = 300, kHeight = 270;
  cv::RNG rng(11);
  for (const int type : {CV_8UC3, CV_8UC4, CV_8UC1, CV_16UC3}) {
    SCOPED_TRACE(cv::typeToString(type));
    cv::Mat image(kHeight, kWidth, type);
    rng.fill(image, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_8U ? 256 : 65536);
    const std::string path = dir_.File("large" + std::to_string(type) + ".png");
    ASSERT_TRUE(cv::imwrite(path, image));
    const cv::Mat want = cx::codec::ToBGRA8(cv::imread(path, cv::IMREAD_UNCHANGED));
    std::shared_ptr<ImgFile> f = c_.LoadImgFile(path.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetImgSize(), cv::Size(kWidth, kHeight));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const cv::Vec4b w = want.at<cv::Vec4b>(y, x);
        wrong += PixelOf(f, x, y) != Px(w[0], w[1], w[2], w[3]);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// An image that decodes but does not fit in the memory left is refused in
// the painter's words, not the allocator's, and no document is left of it.
TEST_F(CanvexFilesTest, AnImageTooLargeForTheMemoryLeftIsRefusedPlainly) {
  const std::string path = dir_.File("wide.png");
  ASSERT_TRUE(cv::imwrite(path, cv::Mat(100, 200, CV_8UC3, cv::Scalar(1, 2, 3))));
  {
    const ShortMemory short_memory(200 * 100 * 4 - 1);  // decoded, but no room for its BGRA copy
    EXPECT_EQ(c_.LoadImgFile(path.c_str()), nullptr);
  }
  EXPECT_EQ(c_.GetImgFileCount(), 0u);
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "画像ファイルの読み込みに失敗しました。"));
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "not enough memory for the document"));
  EXPECT_FALSE(log_.Contains(LOG_LEVEL_2, "OpenCV"));
  EXPECT_NE(c_.LoadImgFile(path.c_str()), nullptr);
}

TEST_F(CanvexFilesTest, AnImageInMemoryBecomesADocumentOfItsSize) {
  const cv::Mat image(3, 5, CV_8UC4, cv::Scalar(10, 20, 30, 255));
  std::shared_ptr<ImgFile> f = c_.CreateFileFromImage(image, "取り込み");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c_.GetActiveFile(), f);
  EXPECT_EQ(c_.GetImgFileCount(), 1u);
  EXPECT_EQ(f->GetImgSize(), cv::Size(5, 3));
  EXPECT_EQ(f->GetLayerSize(), 1);
  EXPECT_EQ(PixelOf(f, 4, 2), Px(10, 20, 30, 255));
  ASSERT_EQ(f->GetUndoHandleSize(), 1u);
  EXPECT_EQ(UndoName(f, 0), "取り込み");
  EXPECT_EQ(f->GetNumOfHistory(), c_.GetNumOfHistory());

  // Only 8-bit BGRA of a size a canvas can take.
  for (const cv::Mat& refused : {cv::Mat(), cv::Mat(3, 5, CV_8UC3, cv::Scalar(1, 2, 3)),
                                 cv::Mat(3, 5, CV_16UC4, cv::Scalar(1, 2, 3, 4))}) {
    EXPECT_EQ(c_.CreateFileFromImage(refused, "取り込み"), nullptr);
  }
  EXPECT_EQ(c_.GetImgFileCount(), 1u);
  EXPECT_EQ(c_.GetActiveFile(), f);
}

TEST_F(CanvexFilesTest, CodecSaveWritesTheLayersWithoutTheCheckerboard) {
  cv::Mat src(2, 2, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  src.at<cv::Vec4b>(0, 0) = {10, 200, 30, 255};
  src.at<cv::Vec4b>(1, 1) = {50, 60, 70, 128};
  ASSERT_TRUE(cv::imwrite(dir_.File("in.png"), src));
  std::shared_ptr<ImgFile> f = c_.LoadImgFile(dir_.File("in.png").c_str());
  ASSERT_NE(f, nullptr);

  const std::string png = dir_.File("out.PNG");
  EXPECT_TRUE(c_.SaveAsImgFile(png.c_str(), f));
  EXPECT_EQ(f->GetPath(), png);
  const cv::Mat back = cv::imread(png, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC4);
  EXPECT_EQ(back.at<cv::Vec4b>(0, 0), cv::Vec4b(10, 200, 30, 255));
  EXPECT_EQ(back.at<cv::Vec4b>(0, 1)[3], 0);  // transparent stays transparent
  EXPECT_EQ(back.at<cv::Vec4b>(1, 1), cv::Vec4b(50, 60, 70, 128));

  const std::string bmp = dir_.File("out.bmp");
  EXPECT_TRUE(c_.SaveAsImgFile(bmp.c_str(), f));
  const cv::Mat flat = cv::imread(bmp, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(flat.type(), CV_8UC3);
  EXPECT_EQ(flat.at<cv::Vec3b>(0, 1), cv::Vec3b(255, 255, 255));  // over white
}

// Every single-layer format the save filter offers writes a file that opens
// again: a filter entry the codecs cannot honour is a trap for the user.
TEST_F(CanvexFilesTest, EveryListedImageFormatWritesAndReadsBack) {
  const TskPixel32 white = Px(255, 255, 255, 255);
  // (JPEG 2000's coder needs 32 pixels or more each way.)
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(64, 48, &white);
  ASSERT_NE(f, nullptr);
  const std::string filter = ImgFileIOMG::GetSaveExtFilters();
  std::vector<std::string> exts;
  // Entries are "description|patterns|"; every pattern is "*.ext".
  for (size_t pos = 0; pos < filter.size();) {
    const size_t desc_end = filter.find('|', pos);
    const size_t pat_end = filter.find('|', desc_end + 1);
    ASSERT_NE(pat_end, std::string::npos);
    const std::string patterns = filter.substr(desc_end + 1, pat_end - desc_end - 1);
    for (size_t p = 0; p < patterns.size();) {
      size_t semi = patterns.find(';', p);
      if (semi == std::string::npos) semi = patterns.size();
      exts.push_back(patterns.substr(p + 1, semi - p - 1));
      p = semi + 1;
    }
    pos = pat_end + 1;
  }
  ASSERT_GE(exts.size(), 20u);
  for (const std::string& ext : exts) {
    SCOPED_TRACE(ext);
    const std::string path = dir_.File("out" + ext);
    ASSERT_TRUE(c_.SaveAsImgFile(path.c_str(), f));
    std::shared_ptr<ImgFile> back = c_.LoadImgFile(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetImgSize(), cv::Size(64, 48));
    c_.DeleteImgFile(back);
  }
}

// JPEG has no transparency: the picture is flattened onto the background
// colour; PNG keeps the transparency as it is.
TEST_F(CanvexFilesTest, FormatsWithoutAlphaFlattenOntoTheBackgroundColour) {
  cv::Mat src(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  src(cv::Rect(0, 0, 4, 8)).setTo(cv::Scalar(0, 0, 255, 255));  // left half opaque red
  ASSERT_TRUE(cv::imwrite(dir_.File("in.png"), src));
  std::shared_ptr<ImgFile> f = c_.LoadImgFile(dir_.File("in.png").c_str());
  ASSERT_NE(f, nullptr);
  struct Case {
    TskPixel32 background;
    const char* name;
  };
  for (const Case& k : {Case{Px(255, 255, 255, 255), "white.jpg"}, Case{Px(255, 0, 0, 255), "blue.jpg"},
                        Case{Px(0, 255, 0, 255), "green.bmp"}}) {
    SCOPED_TRACE(k.name);
    c_.SetSelectFGColor(k.background);
    c_.ExchangeColorFGForBG();
    ASSERT_EQ(c_.GetSelectBGColor().value, k.background.value);
    ASSERT_TRUE(c_.SaveAsImgFile(dir_.File(k.name).c_str(), f));
    const cv::Mat back = cv::imread(dir_.File(k.name), cv::IMREAD_COLOR);
    ASSERT_FALSE(back.empty());
    const cv::Vec3b right = back.at<cv::Vec3b>(4, 7), left = back.at<cv::Vec3b>(4, 0);
    const int want[3] = {k.background.b, k.background.g, k.background.r};
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(right[ch], want[ch], 8) << ch;  // JPEG is lossy
    EXPECT_NEAR(left[2], 255, 8);
    EXPECT_NEAR(left[0], 0, 8);
  }
  ASSERT_TRUE(c_.SaveAsImgFile(dir_.File("kept.png").c_str(), f));
  const cv::Mat png = cv::imread(dir_.File("kept.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(png.type(), CV_8UC4);
  EXPECT_EQ(png.at<cv::Vec4b>(4, 7)[3], 0);
}

TEST_F(CanvexFilesTest, SavingToAnUnknownExtensionFailsAndKeepsThePath) {
  const TskPixel32 white = Px(255, 255, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(2, 2, &white);
  ASSERT_NE(f, nullptr);
  const std::string old_path = f->GetPath();
  const std::string bad = dir_.File("picture.unknownext");
  EXPECT_FALSE(c_.SaveAsImgFile(bad.c_str(), f));
  EXPECT_FALSE(FileExists(bad));
  EXPECT_EQ(f->GetPath(), old_path);
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "can't save image file: "));
  EXPECT_FALSE(c_.SaveAsImgFile(dir_.File("no/such/folder/a.png").c_str(), f));
  EXPECT_FALSE(c_.SaveAsImgFile(bad.c_str(), nullptr));
}

// A codec save that cannot be made says why and leaves the file there as it
// was: a canvas too large to compose in the memory left (before, the
// shortage escaped the save and ended the program), and a picture the
// writer refuses (JPEG 2000 wants 32 pixels each way; the reason was "no
// image codec writes this kind of file", for a format the save dialog offers).
TEST_F(CanvexFilesTest, ACodecSaveThatCannotBeMadeSaysWhyAndKeepsTheFile) {
  const TskPixel32 white = Px(255, 255, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(300, 200, &white);
  ASSERT_NE(f, nullptr);
  const std::string png = dir_.File("kept.png");
  ASSERT_TRUE(cv::imwrite(png, cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3))));
  bool saved = true;
  {
    const ShortMemory short_memory(300 * 200 * 4 - 1);
    EXPECT_NO_THROW(saved = c_.SaveAsImgFile(png.c_str(), f));
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "not enough memory for the document"));
  EXPECT_EQ(cv::imread(png).size(), cv::Size(2, 2));
  EXPECT_NE(f->GetPath(), png);

  std::shared_ptr<ImgFile> icon = c_.CreateNewFile(16, 16, &white);
  ASSERT_NE(icon, nullptr);
  log_.Clear();
  EXPECT_FALSE(c_.SaveAsImgFile(dir_.File("icon.jp2").c_str(), icon));
  EXPECT_FALSE(FileExists(dir_.File("icon.jp2")));
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "the image codecs failed"));
  EXPECT_FALSE(log_.Contains(LOG_LEVEL_2, "no image codec writes this kind of file"));
}

// Where no second canvas fits in memory, a native save still goes through
// (its composite is composed a band at a time), and a native save that fails
// for another reason does not compose the canvas for the image codecs,
// which write no .pvd anyway.
TEST_F(CanvexFilesTest, NativeSavesNeedNoSecondCanvas) {
  const TskPixel32 white = Px(255, 255, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(300, 200, &white);
  ASSERT_NE(f, nullptr);
  const ShortMemory short_memory(300 * 200 * 4 - 1);
  EXPECT_TRUE(c_.SaveAsImgFile(dir_.File("tight.pvd").c_str(), f));
  EXPECT_TRUE(FileExists(dir_.File("tight.pvd")));
  EXPECT_FALSE(c_.SaveAsImgFile(dir_.File("no/such/folder/a.pvd").c_str(), f));
  EXPECT_TRUE(log_.Contains(LOG_LEVEL_2, "PVDファイルの保存に失敗しました。"));
}

TEST_F(CanvexFilesTest, ClosingAndHistoryLength) {
  const TskPixel32 white = Px(255, 255, 255, 255);
  std::shared_ptr<ImgFile> a = c_.CreateNewFile(2, 2, &white);
  std::shared_ptr<ImgFile> b = c_.CreateNewFile(2, 2, &white);
  a->SetNumOfHistory(5);
  c_.SetNumOfHistory(c_.GetNumOfHistory());  // unchanged: documents keep theirs
  EXPECT_EQ(a->GetNumOfHistory(), 5u);
  c_.SetNumOfHistory(9);
  EXPECT_EQ(a->GetNumOfHistory(), 9u);
  EXPECT_EQ(b->GetNumOfHistory(), 9u);

  // A document that is active but not listed: the active pointer is cleared,
  // nothing is closed.
  auto stray = std::make_shared<ImgFile>();
  c_.SetActiveFile(stray);
  c_.DeleteImgFile(stray);
  EXPECT_EQ(c_.GetActiveFile(), nullptr);
  EXPECT_EQ(c_.GetNowActiveFileSize(), cv::Size(0, 0));
  EXPECT_EQ(c_.GetImgFileCount(), 2u);

  c_.SetActiveFile(b);
  c_.DeleteImgFile(b);
  EXPECT_EQ(c_.GetActiveFile(), nullptr);
  EXPECT_EQ(c_.GetImgFileCount(), 1u);
  EXPECT_FALSE(c_.IsOnSelectImage(nullptr, nullptr));
}

}  // namespace

namespace {

// The native format is chosen by extension whatever its case, and a document
// saved that way comes back with its layer and pixels.
TEST_F(CanvexFilesTest, NativeDocumentsRoundTripWhateverTheExtensionCase) {
  const TskPixel32 teal = Px(128, 128, 0, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(5, 4, &teal);
  ASSERT_NE(f, nullptr);
  const std::string path = dir_.File("work.PVD");
  ASSERT_TRUE(c_.SaveAsImgFile(path.c_str(), f));
  EXPECT_EQ(f->GetPath(), path);
  EXPECT_TRUE(c_.SaveImgFile(f));
  std::shared_ptr<ImgFile> g = c_.LoadImgFile(path.c_str());
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g, f);
  EXPECT_EQ(c_.GetActiveFile(), g);
  EXPECT_EQ(g->GetImgSize(), cv::Size(5, 4));
  EXPECT_EQ(g->GetLayerSize(), 1);
  EXPECT_EQ(PixelOf(g, 4, 3), teal);
  EXPECT_EQ(g->GetNumOfHistory(), c_.GetNumOfHistory());
}

}  // namespace
