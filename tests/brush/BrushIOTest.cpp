// Brush files: ".cxb" bytes, Photoshop brush files of versions 1, 2 and 6
// (built here from the published layout, and written by other programs), and
// malformed files of every kind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>

#include "AbrBuilder.h"
#include "BrushTestFixture.h"
#include "brush/AbrFormat.h"
#include "brush/ByteReader.h"
#include "canvex/CXBrushIO.h"

namespace {

// Fixture that puts bytes into files under dir_ and reads them through CXBrushIO. alerts_ and log_
// collect what the reader reports and keep growing, so a test that counts alerts over several
// files clears alerts_ in between.
class BrushIO : public BrushTest {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = dir_.File(name);
    WriteAllBytes(p, bytes);
    return p;
  }
  // Reads an ABR file and takes its brushes the way the brush manager does.
  std::vector<std::shared_ptr<CXBrush>> ReadAbr(const std::string& p) {
    std::vector<std::shared_ptr<CXBrush>> out;
    // The count returned here says how often GetBrush may be called; EndReadAbrBrush then closes
    // the reading. Brushes come out in the reverse of their file order, which the index checks in
    // the tests below rely on.
    int n = CXBrushIO::StartReadAbrBrush(p.c_str());
    for (int i = 0; i < n; ++i) out.push_back(CXBrushIO::GetBrush());
    CXBrushIO::EndReadAbrBrush();
    return out;
  }
  // The downcast is unchecked, so pass only image brushes, which is what the ABR reader delivers.
  // cv::Size compares as width, then height.
  static cv::Size PictureSize(const std::shared_ptr<CXBrush>& b) {
    return static_cast<CXImgBrush*>(b.get())->GetOrgBrushData().size();
  }
};

TEST_F(BrushIO, CxbBytesAndRoundTrip) {
  auto brush = CreateCXImgBrush();
  const uint8_t pic[] = {0, 128, 255, 255, 128, 0};
  brush->CreateBrush(pic, 3, 2, 8);
  ASSERT_TRUE(brush->HasBrushImg());
  std::string p = dir_.File("b.cxb");
  ASSERT_TRUE(CXBrushIO::SaveCXBrush(brush, p.c_str()));
  // Little-endian layout: version 1 and a reserved 0 in two bytes each, width 3 and height 2 in
  // four each, depth 8 in two, then the rows without padding. That is 14 header bytes plus 6
  // pixels.
  EXPECT_EQ(ReadAllBytes(p), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00,
                                                0x00, 0x00, 0x08, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x80, 0x00}));
  auto back = CXBrushIO::LoadCXBrush(p.c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetBrushType(), 0);
  EXPECT_EQ(cv::norm(back->GetOrgBrushData(), brush->GetOrgBrushData(), cv::NORM_INF), 0.0);
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(BrushIO, CxbSixteenBitIsScaled) {
  Bytes f;
  // Unlike ABR samples, 16-bit .cxb samples are little-endian. Dividing by 257 maps them to 8
  // bits: 0xFFFF gives 255 and 0x8080 (32896) gives exactly 128.
  f.le16(1).le16(0).le32(2).le32(1).le16(16).le16(0xFFFF).le16(0x8080);
  auto b = CXBrushIO::LoadCXBrush(Write("w.cxb", f.v).c_str());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetOrgBrushData().at<uint8_t>(0, 0), 255);
  EXPECT_EQ(b->GetOrgBrushData().at<uint8_t>(0, 1), 128);
}

TEST_F(BrushIO, CxbRefusals) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* alert;
  };
  // Returns the buffer by value, so a case can chain its pixel bytes onto the header and copy out
  // v within one expression.
  auto header = [](int version, int reserved, int32_t w, int32_t h, int bits) {
    Bytes b;
    b.le16(version).le16(reserved).le32(static_cast<uint32_t>(w)).le32(static_cast<uint32_t>(h)).le16(bits);
    return b;
  };
  // Each entry is meant to break one rule. A wrong version or reserved word gives the alert
  // "error", the rest the invalid-file message. The absurd width brings all of its 1 << 20 bytes,
  // and the 12-bit case brings two bytes per pixel, so neither can be refused for missing data.
  // 0x40000000 squared is 2^60, beyond 32-bit arithmetic. Fifteen bytes are one short of 4 x 4,
  // and a single pixel is refused even when painted.
  std::vector<Case> cases = {
      {"version 2", header(2, 0, 1, 1, 8).u8(1).v, "error"},
      {"reserved 1", header(1, 1, 1, 1, 8).u8(1).v, "error"},
      {"negative width", header(1, 0, -3, 2, 8).zeros(6).v, "不正なブラシファイルです"},
      {"zero height", header(1, 0, 3, 0, 8).v, "不正なブラシファイルです"},
      {"overflowing size", header(1, 0, 0x40000000, 0x40000000, 8).v, "不正なブラシファイルです"},
      {"absurd width", header(1, 0, 1 << 20, 1, 8).zeros(1 << 20).v, "不正なブラシファイルです"},
      {"12 bits", header(1, 0, 2, 2, 12).zeros(8).v, "不正なブラシファイルです"},
      {"short pixels", header(1, 0, 4, 4, 8).zeros(15).v, "不正なブラシファイルです"},
      {"nothing painted", header(1, 0, 4, 4, 8).zeros(16).v, "不正なブラシファイルです"},
      {"one pixel", header(1, 0, 1, 1, 8).u8(255).v, "不正なブラシファイルです"},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    EXPECT_FALSE(CXBrushIO::LoadCXBrush(Write("bad.cxb", c.bytes).c_str())) << c.what;
    // The total is checked besides the text, so a refusal that alerts twice or adds a second
    // message fails too.
    EXPECT_EQ(alerts_.size(), 1u) << c.what;
    EXPECT_EQ(AlertCount(c.alert), 1u) << c.what;
  }
  alerts_.clear();
  EXPECT_FALSE(CXBrushIO::LoadCXBrush(dir_.File("missing.cxb").c_str()));
  EXPECT_EQ(AlertCount("ブラシファイルの読み込みに失敗しました。"), 1u);
}

TEST_F(BrushIO, CxbEveryTruncationFailsCleanly) {
  Bytes f;
  // The header takes 14 bytes and the 5 x 3 picture 15, so the loop tries lengths 0 to 28, the
  // empty file included.
  f.le16(1).le16(0).le32(5).le32(3).le16(8);
  for (int i = 0; i < 15; ++i) f.u8(i * 17);
  for (size_t n = 0; n < f.v.size(); ++n) {
    alerts_.clear();
    std::vector<uint8_t> cut(f.v.begin(), f.v.begin() + static_cast<long>(n));
    EXPECT_FALSE(CXBrushIO::LoadCXBrush(Write("cut.cxb", cut).c_str())) << n;
    EXPECT_EQ(alerts_.size(), 1u) << n;
  }
  // The uncut file must load; otherwise the refusals above could come from a fault in the bytes
  // themselves.
  EXPECT_TRUE(CXBrushIO::LoadCXBrush(Write("whole.cxb", f.v).c_str()));
}

TEST_F(BrushIO, SaveFailsWithoutFolderAndKeepsOldFile) {
  auto brush = CreateCXImgBrush();
  const uint8_t pic[] = {255, 255, 255, 255};
  brush->CreateBrush(pic, 2, 2, 8);
  EXPECT_FALSE(CXBrushIO::SaveCXBrush(brush, dir_.File("no/such/dir/b.cxb").c_str()));
  EXPECT_EQ(AlertCount("ブラシファイルの保存に失敗しました。"), 1u);
  // A brush that never received a picture cannot be saved, even though this folder exists.
  EXPECT_FALSE(CXBrushIO::SaveCXBrush(CreateCXImgBrush(), dir_.File("empty.cxb").c_str()));
}

TEST_F(BrushIO, Version1RecordsAndOrder) {
  AbrPicture a = MakePicture(6, 4), b = MakePicture(10, 8, 3, 5);
  b.packbits = true;
  // The computed brush (type 1) counts towards the 3 in the header but yields no picture, so two
  // brushes are expected.
  auto bytes = FileV12(1, 3, {OtherRecordV12(1, 20), SampledRecordV12(1, a), SampledRecordV12(1, b)});
  auto brushes = ReadAbr(Write("v1.abr", bytes));
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(PictureSize(brushes[0]), cv::Size(10, 8));  // the third record comes first
  EXPECT_EQ(PictureSize(brushes[1]), cv::Size(6, 4));
  auto* img = static_cast<CXImgBrush*>(brushes[0].get());
  // Row 7, column 9 is the last pixel of the PackBits picture, index 79, so the rows before it
  // must have decoded to their full length.
  EXPECT_EQ(img->GetOrgBrushData().at<uint8_t>(7, 9), b.pixels[7 * 10 + 9]);
  // Half of the picture's width of 10.
  EXPECT_EQ(img->GetOrgRadius(), 5);
  EXPECT_STREQ(img->GetName(), "");
  EXPECT_EQ(img->GetBrushImgPath(), "");
  EXPECT_EQ(AlertCount(), 0u);
  // The reader's state is static and outlives this call, so EndReadAbrBrush has to empty the list
  // and drop the reading flag.
  EXPECT_TRUE(CXBrushIO::m_cxBrush_Vec.empty());
  EXPECT_FALSE(CXBrushIO::m_isReading);
}

TEST_F(BrushIO, Version2ReadsPastTheUcs2Name) {
  AbrPicture a = MakePicture(12, 9, 1, 2);
  AbrPicture b = MakePicture(7, 5);
  b.packbits = true;
  // The bounds follow the name, so a wrong name length would shift them and the sizes below would
  // not match. "Chalk 12" takes a count of 8 plus 16 bytes; the empty name is a count of 0 with
  // nothing after it.
  auto bytes = FileV12(2, 2, {SampledRecordV12(2, a, u"Chalk 12"), SampledRecordV12(2, b, u"")});
  auto brushes = ReadAbr(Write("v2.abr", bytes));
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(PictureSize(brushes[1]), cv::Size(12, 9));
  EXPECT_EQ(PictureSize(brushes[0]), cv::Size(7, 5));
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(BrushIO, Version2WideBrushesAreSkipped) {
  // The limit concerns width alone: 20000 columns are skipped, while 20000 rows are read. Skipping
  // must also land on the next record, or the two after the wide one would be lost.
  AbrPicture wide = MakePicture(20000, 1), tall = MakePicture(100, 20000), small = MakePicture(3, 3);
  auto bytes = FileV12(2, 3, {SampledRecordV12(2, wide), SampledRecordV12(2, tall), SampledRecordV12(2, small)});
  auto brushes = ReadAbr(Write("wide.abr", bytes));
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(PictureSize(brushes[1]), cv::Size(100, 20000));
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_1, "wide brushes not supported"));
  alerts_.clear();
  // The unknown type is stepped over by its 3-byte length, and the sampled record behind it is
  // still read.
  auto other = FileV12(1, 2, {OtherRecordV12(7, 3), SampledRecordV12(1, small)});
  EXPECT_EQ(ReadAbr(Write("type7.abr", other)).size(), 1u);
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_1, "unknown brush type, skipping"));
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(BrushIO, HeaderRefusals) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* alert;
  } cases[] = {
      {"version 0", Bytes().be16(0).be16(1).v, "解析不能なABRファイルです"},
      {"version 5", Bytes().be16(5).be16(1).v, "解析不能なABRファイルです"},
      {"version -1", Bytes().be16(0xFFFF).be16(1).v, "解析不能なABRファイルです"},
      {"sub-version 3", Bytes().be16(6).be16(3).v, "読み込み不能なABRファイルフォーマットのバージョンです 6.3"},
      {"no samp", FileV6(2, {}, false), "ブラシのサンプルが見つかりません"},
      {"empty samp", FileV6(2, {}), "ブラシのサンプルが見つかりません"},
      {"zero count", Bytes().be16(1).be16(0).v, "ブラシのサンプルが見つかりません"},
      {"only computed brushes", FileV12(1, 1, {OtherRecordV12(1, 8)}), "ブラシのサンプルが見つかりません"},
      {"40000 brushes", FileV12(2, 40000, {SampledRecordV12(2, MakePicture(2, 2))}), "不正なブラシファイルです"},
      {"empty file", {}, "不正なブラシファイルです"},
  };
  // Every case must give no brushes and exactly one alert. The version is a signed 16-bit number,
  // so 0xFFFF reads as -1. A count of 40000 is 0x9C40, negative when taken as signed, and the file
  // holds only one record anyway. The cases without samples are well-formed files that merely have
  // nothing to import, hence their different message.
  for (const Case& c : cases) {
    alerts_.clear();
    EXPECT_TRUE(ReadAbr(Write("h.abr", c.bytes)).empty()) << c.what;
    EXPECT_EQ(alerts_.size(), 1u) << c.what;
    EXPECT_EQ(AlertCount(c.alert), 1u) << c.what << ": " << (alerts_.empty() ? "" : alerts_[0]);
  }
  // Emptied so that the "no samp" case of the loop cannot satisfy the check on the log below.
  log_->Clear();
  ReadAbr(Write("nosamp.abr", FileV6(2, {}, false)));
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_2, "Cannot read 8BIM tag"));
  alerts_.clear();
  EXPECT_TRUE(ReadAbr(dir_.File("missing.abr")).empty());
  EXPECT_EQ(AlertCount("ブラシファイルを開けませんでした"), 1u);
}

TEST_F(BrushIO, Version6SamplesAndPadding) {
  AbrPicture a = MakePicture(9, 7, 4, 4), b = MakePicture(16, 12);
  b.packbits = true;
  AbrPicture c = MakePicture(5, 5);
  // At 16 bits a pixel takes two bytes, so the 8-bit pattern from MakePicture has to be replaced
  // by a buffer twice as long; PictureBlock derives its row size from bits.
  c.bits = 16;
  c.pixels.assign(5 * 5 * 2, 0);
  for (size_t i = 0; i < 25; ++i) c.pixels[2 * i] = static_cast<uint8_t>(i * 10 + 1);  // big-endian high byte
  // The sub-version decides how many bytes stand before the picture block, 47 or 301, so the same
  // three pictures go through both layouts.
  for (int sub : {1, 2}) {
    alerts_.clear();
    auto brushes = ReadAbr(Write("v6.abr", FileV6(sub, {SampleV6(sub, a), SampleV6(sub, b), SampleV6(sub, c)})));
    ASSERT_EQ(brushes.size(), 3u) << sub;
    EXPECT_EQ(PictureSize(brushes[2]), cv::Size(9, 7));
    EXPECT_EQ(PictureSize(brushes[1]), cv::Size(16, 12));
    auto* deep = static_cast<CXImgBrush*>(brushes[0].get());
    // The last pixel, i = 24, has the high byte 241, which is 0xF1.
    EXPECT_EQ(deep->GetOrgBrushData().at<uint8_t>(4, 4), 240);  // 0xF100 / 257 rounded
    EXPECT_EQ(AlertCount(), 0u);
  }
}

// Runs the row decoder alone. A header byte h up to 127 copies h + 1 literal bytes, and one above
// 128 repeats the next byte 257 - h times: 0xFE gives 3 copies, 0xF0 gives 17. In the last case
// three ones and two twos make five bytes for a 2 x 2 picture, so the third one spills into the
// second row and the final two is dropped.
TEST_F(BrushIO, PackBitsRows) {
  struct Case {
    std::vector<uint8_t> data;  // row lengths table and rows
    int height;
    size_t row_bytes;
    std::vector<uint8_t> expect;
    bool overflow;
  } cases[] = {
      {{0x00, 0x02, 0xFE, 0x07}, 1, 3, {7, 7, 7}, false},
      {{0x00, 0x04, 0x02, 0x01, 0x02, 0x03}, 1, 3, {1, 2, 3}, false},
      {{0x00, 0x03, 0x80, 0x00, 0x09}, 1, 2, {9, 0}, false},   // 80 is a no-op of one byte
      {{0xFF, 0xFF}, 1, 2, {0, 0}, false},                     // negative length: nothing
      // Bytes follow one another across rows: a short first row moves the next.
      {{0x00, 0x02, 0x00, 0x02, 0xFF, 0x01, 0xFF, 0x02}, 2, 3, {1, 1, 2, 2, 0, 0}, false},
      // More than the picture holds: what fits is kept, the rest reported.
      {{0x00, 0x02, 0xF0, 0x05}, 1, 4, {5, 5, 5, 5}, true},
      {{0x00, 0x02, 0x00, 0x02, 0xFE, 0x01, 0xFF, 0x02}, 2, 2, {1, 1, 1, 2}, true},
  };
  for (const Case& c : cases) {
    cxbrush::ByteReader r(c.data.data(), c.data.size());
    // Zero-filled, because the decoder leaves pixels the data does not reach untouched; the
    // expected trailing zeros come from here.
    std::vector<uint8_t> out(c.row_bytes * static_cast<size_t>(c.height), 0);
    // The return value says whether data ran past the picture, not whether decoding succeeded.
    EXPECT_EQ(cxbrush::DecodePackBitsRows(r, c.height, c.row_bytes, out.data()), c.overflow);
    EXPECT_EQ(out, c.expect);
  }
  // The header 0x05 promises six literal bytes but only one follows. Running out of input throws,
  // whereas too much output is merely reported.
  const uint8_t short_run[] = {0x00, 0x04, 0x05, 0x01};
  cxbrush::ByteReader r(short_run, sizeof short_run);
  std::vector<uint8_t> out(8);
  EXPECT_THROW(cxbrush::DecodePackBitsRows(r, 1, 8, out.data()), cxbrush::BrushFormatError);
}

TEST_F(BrushIO, Version6SampleOfLength1001IsPaddedTo1004) {
  AbrPicture a = MakePicture(4, 4);
  std::vector<uint8_t> first = SampleV6(2, a);
  // Grow the first sample's declared length to 1001 with filler after its pixels.
  size_t len = first.size() - 4;
  while (first.size() % 4) first.pop_back();
  // The body is 301 + 19 + 16 = 336 bytes, already a multiple of four, so nothing is cut off here
  // and the filler starts right behind the pixels.
  first.resize(4 + len);
  first.resize(4 + 1001, 0xAB);
  // 0x03E9 is 1001, stored big-endian.
  first[0] = 0, first[1] = 0, first[2] = 0x03, first[3] = 0xE9;
  // Three zero bytes fill up to 1004. A reader that advanced by 1001 would take the next sample's
  // length from this padding.
  first.resize(4 + 1004, 0);
  auto brushes = ReadAbr(Write("pad.abr", FileV6(2, {first, SampleV6(2, MakePicture(6, 3))})));
  ASSERT_EQ(brushes.size(), 2u);
  // The second sample comes first, and its correct size shows that the reader found where it
  // starts.
  EXPECT_EQ(PictureSize(brushes[0]), cv::Size(6, 3));
}

TEST_F(BrushIO, PackBitsDataPastThePictureIsReported) {
  AbrPicture p = MakePicture(6, 3);
  p.packbits = true;
  // 0xFD repeats the 9 four times (257 - 253), after the last row is already complete.
  p.trailing_packets = {0xFD, 0x09};  // four more bytes than the picture holds
  auto brushes = ReadAbr(Write("over.abr", FileV6(2, {SampleV6(2, p)})));
  ASSERT_EQ(brushes.size(), 1u);  // what fits is kept
  auto* img = static_cast<CXImgBrush*>(brushes[0].get());
  // The last pixel still holds the picture's own value, so the surplus has not overwritten it.
  EXPECT_EQ(img->GetOrgBrushData().at<uint8_t>(2, 5), p.pixels[2 * 6 + 5]);
  EXPECT_EQ(alerts_, std::vector<std::string>{"err"});
  EXPECT_TRUE(log_->Contains(LOG_LEVEL_2, "PackBits data run past the picture"));
}

TEST_F(BrushIO, DecodedPixelsHaveABudgetPerFile) {
  AbrPicture a = MakePicture(6, 4), b = MakePicture(10, 8);
  const std::vector<uint8_t> file = FileV6(2, {SampleV6(2, a), SampleV6(2, b)});  // 24 + 80 pixels
  struct Case {
    int64_t budget;
    cxbrush::AbrStatus status;
    // The budget covers the sum of all pictures and may be used up exactly: 104 passes. With 103
    // the first picture would fit, yet none is returned, so a refused file never yields part of
    // its brushes. With 23 even the first is too large.
    size_t pictures;
  } cases[] = {{104, cxbrush::AbrStatus::kOk, 2}, {103, cxbrush::AbrStatus::kTooLarge, 0},
               {23, cxbrush::AbrStatus::kTooLarge, 0}};
  for (const Case& c : cases) {
    cxbrush::AbrResult res = cxbrush::ParseAbr(file.data(), file.size(), c.budget);
    EXPECT_EQ(res.status, c.status) << c.budget;
    EXPECT_EQ(res.pictures.size(), c.pictures) << c.budget;
  }
}

// Samples of 8192 x 8192 pixels, each row one repeat packet per 128 bytes:
// about 1 MB of file per 64 megapixels.
std::vector<uint8_t> DecodedSizeBomb(int samples) {
  constexpr int kSide = 8192;
  Bytes block;
  block.be32(0).be32(0).be32(kSide).be32(kSide).be16(8).u8(1);
  // Each row is 64 packets of two bytes, so every table entry is 128. The whole table comes before
  // the first row.
  for (int y = 0; y < kSide; ++y) block.be16(2 * (kSide / 128));
  for (int y = 0; y < kSide; ++y) {
    // 0x81 repeats the next byte 257 - 129 = 128 times, so two bytes of file become 128 pixels.
    for (int k = 0; k < kSide / 128; ++k) block.u8(0x81).u8(0xFF);  // 128 x 0xFF
  }
  Bytes sample;
  // The same framing as SampleV6 for sub-version 2, done by hand because PictureBlock writes only
  // literal runs and could not make the file small.
  sample.be32(static_cast<uint32_t>(301 + block.v.size())).zeros(301).append(block.v);
  while (sample.v.size() % 4) sample.u8(0);
  std::vector<std::vector<uint8_t>> all(static_cast<size_t>(samples), sample.v);
  return FileV6(2, all);
}

TEST_F(BrushIO, DecodedSizeBombIsRefusedWithinOneGigabyte) {
  // Six samples of 64 megapixels: 384 megapixels from a 6 MB file, over the
  // budget of one file. The reading runs in a child process limited to 1 GB
  // of address space (not under the sanitizers, which reserve far more).
  const std::string path = Write("bomb.abr", DecodedSizeBomb(6));
  // A child is needed because the limit applies to a whole process and, with the hard limit
  // lowered as well, could not be raised again for the tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
#endif
    const size_t brushes = ReadAbr(path).size();
    if (brushes != 0) ::_exit(11);
    // Checked in the child, because the alerts land in its own copy of alerts_ and the parent's
    // stays empty. Only the exit code travels back.
    if (alerts_.size() != 1 || alerts_[0].find("ブラシファイルの画像が大きすぎます") == std::string::npos ||
        alerts_[0].find("256 メガピクセル") == std::string::npos) {
      ::_exit(12);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit code exists only after a normal exit; a child killed by a signal is reported here with
  // that signal.
  ASSERT_TRUE(WIFEXITED(status)) << "the reading crashed (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: brushes read, 12: not the refusal";
}

TEST_F(BrushIO, EveryTruncationFailsCleanly) {
  AbrPicture p = MakePicture(5, 4);
  AbrPicture q = MakePicture(4, 3);
  q.packbits = true;
  const std::vector<uint8_t> files[] = {
      FileV12(2, 2, {SampledRecordV12(2, p), SampledRecordV12(2, q)}),
      FileV6(1, {SampleV6(1, p), SampleV6(1, q)}),
  };
  for (const auto& whole : files) {
    // Calls ParseAbr on memory, without a file for each length. Lengths start at 0 and stop one
    // short of the whole file.
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
      cxbrush::AbrResult res = cxbrush::ParseAbr(cut.data(), cut.size());
      if (res.status == cxbrush::AbrStatus::kOk) {
        // Only the trailing "patt" section of the version 6 file may go missing.
        EXPECT_GE(n, whole.size() - 12) << n;
        EXPECT_EQ(res.pictures.size(), 2u);
      }
    }
    EXPECT_EQ(cxbrush::ParseAbr(whole.data(), whole.size()).pictures.size(), 2u);
  }
}

TEST_F(BrushIO, HostileLengths) {
  // Read as signed numbers, 0xFFFFFFF0 is -16, 0x80000000 is the lowest 32-bit value and
  // 0xFFFFFFFC is -4; stepping by such a length would move backwards. The last entry claims 100
  // bytes inside a section of 8.
  std::vector<std::vector<uint8_t>> files = {
      Bytes().be16(1).be16(1).be16(2).be32(0xFFFFFFF0).v,                  // negative record size
      Bytes().be16(6).be16(2).ascii("8BIMdesc").be32(0x80000000).v,        // negative section length
      Bytes().be16(6).be16(2).ascii("8BIMsamp").be32(8).be32(0xFFFFFFFC).be32(0).v,  // negative sample
      Bytes().be16(6).be16(2).ascii("8BIMsamp").be32(8).be32(100).be32(0).v,          // past the section
  };
  AbrPicture huge = MakePicture(2, 2);
  // In this sample the 4-byte length, the 301 bytes before the picture, top and left precede
  // bottom. Changing bottom's high byte turns 2 into 0x7F000002 rows, while the file still holds 4
  // pixels.
  std::vector<uint8_t> block = SampleV6(2, huge);
  // bottom far below top: an absurd height.
  block[4 + 301 + 8] = 0x7F;
  files.push_back(FileV6(2, {block}));
  for (const auto& f : files) {
    alerts_.clear();
    EXPECT_TRUE(ReadAbr(Write("hostile.abr", f)).empty());
    EXPECT_EQ(AlertCount("不正なブラシファイルです"), 1u);
  }
}

TEST_F(BrushIO, FilesWrittenByOtherPrograms) {
  const std::string base = std::string(CX_TESTDATA_DIR) + "/abr/";
  auto brushes = ReadAbr(base + "sample-and-pattern/src.abr");
  ASSERT_EQ(brushes.size(), 1u);
  EXPECT_EQ(PictureSize(brushes[0]), cv::Size(112, 105));
  // The radius must be the same through the base class as through CXImgBrush.
  EXPECT_EQ(brushes[0]->GetOrgRadius(), static_cast<CXImgBrush*>(brushes[0].get())->GetOrgRadius());
  EXPECT_GT(brushes[0]->GetOrgRadius(), 0);
  // The picture is the one the other program decoded (its alpha).
  cv::Mat png = cv::imread(base + "sample-and-pattern/sample-a8f34db0-4814-634e-807c-c61aecde18fd.png",
                           cv::IMREAD_UNCHANGED);
  // The channel extraction below needs a fourth channel, which imread keeps only with
  // IMREAD_UNCHANGED.
  ASSERT_EQ(png.type(), CV_8UC4);
  cv::Mat alpha;
  cv::extractChannel(png, alpha, 3);
  const cv::Mat& picture = static_cast<CXImgBrush*>(brushes[0].get())->GetOrgBrushData();
  ASSERT_EQ(picture.type(), CV_8UC1);
  // The maximum norm is the largest difference at any pixel, so 0 means the pictures are
  // identical.
  EXPECT_EQ(cv::norm(picture, alpha, cv::NORM_INF), 0.0);
  EXPECT_EQ(AlertCount(), 0u);

  for (const char* name : {"simple", "tilt"}) {  // computed brushes only: no samples
    alerts_.clear();
    EXPECT_TRUE(ReadAbr(base + name + "/src.abr").empty());
    EXPECT_EQ(AlertCount("ブラシのサンプルが見つかりません"), 1u) << name;
  }
  alerts_.clear();
  EXPECT_TRUE(ReadAbr(base + "special/src.abr").empty());  // version 10
  EXPECT_EQ(AlertCount("解析不能なABRファイルです"), 1u);
}

}  // namespace

namespace {

// Writes the fuzz seeds of fuzz_brush_files (first byte: 0 ".abr", 1 ".cxb")
// when CX_SEED_CORPUS_DIR names the corpus root.
TEST(BrushFuzzSeeds, WriteWhenAsked) {
  const char* root = std::getenv("CX_SEED_CORPUS_DIR");
  // Skipped in ordinary runs, so the test leaves no files outside its own folder unless asked.
  if (!root) GTEST_SKIP() << "CX_SEED_CORPUS_DIR not set";
  const std::string dir = std::string(root) + "/brush_files";
  std::filesystem::create_directories(dir);
  // Puts the kind byte in front of the file's bytes; a seed therefore is not itself a readable
  // brush file.
  auto seed = [&](const std::string& name, int kind, const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.put(static_cast<char>(kind));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // Raw, PackBits and 16-bit pictures are spread over the versions so that the seeds reach each
  // pixel path.
  AbrPicture raw = MakePicture(6, 5), packed = MakePicture(9, 4);
  packed.packbits = true;
  AbrPicture deep = MakePicture(3, 3);
  deep.bits = 16;
  // 3 x 3 pixels of two bytes make 18, each pixel being 0x8080.
  deep.pixels.assign(18, 0x80);
  seed("v1.abr", 0, FileV12(1, 3, {OtherRecordV12(1, 4), SampledRecordV12(1, raw), SampledRecordV12(1, packed)}));
  seed("v2.abr", 0, FileV12(2, 2, {SampledRecordV12(2, raw, u"Name"), SampledRecordV12(2, packed)}));
  seed("v6_1.abr", 0, FileV6(1, {SampleV6(1, raw), SampleV6(1, packed)}));
  seed("v6_2.abr", 0, FileV6(2, {SampleV6(2, packed), SampleV6(2, deep)}));
  Bytes cxb;
  cxb.le16(1).le16(0).le32(3).le32(2).le16(8).u8(0).u8(128).u8(255).u8(255).u8(128).u8(0);
  seed("small.cxb", 1, cxb.v);
  Bytes cxb16;
  // Two 16-bit pixels in one row, little-endian as the .cxb format wants them.
  cxb16.le16(1).le16(0).le32(2).le32(1).le16(16).le16(0xFFFF).le16(0x1234);
  seed("deep.cxb", 1, cxb16.v);
}

}  // namespace
