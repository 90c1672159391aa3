#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "TempDir.h"
#include "engine/CodecImage.h"

namespace {

using cx::codec::DecodeToBGRA;
using cx::codec::EncodeForPath;

cv::Vec4b At(const cv::Mat& m, int x = 0, int y = 0) { return m.at<cv::Vec4b>(y, x); }

// Files written by OpenCV itself in the forms painters bring in.
TEST(CodecImage, DecodesDeepGreyAndAlphaImagesToBGRA8) {
  TempDir dir;
  struct Case {
    const char* name;
    cv::Mat image;
    cv::Vec4b want;
  };
  const Case cases[] = {
      {"deep.png", cv::Mat(2, 3, CV_16UC3, cv::Scalar(65535, 0, 32896)), {255, 0, 128, 255}},
      {"deep_alpha.png", cv::Mat(2, 3, CV_16UC4, cv::Scalar(257, 514, 65535, 32896)), {1, 2, 255, 128}},
      {"grey.png", cv::Mat(2, 3, CV_8UC1, cv::Scalar(77)), {77, 77, 77, 255}},
      {"grey16.png", cv::Mat(2, 3, CV_16UC1, cv::Scalar(65535)), {255, 255, 255, 255}},
      {"rgba.png", cv::Mat(2, 3, CV_8UC4, cv::Scalar(10, 20, 30, 0)), {10, 20, 30, 0}},
      {"rgb.bmp", cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)), {1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(cv::imwrite(dir.File(c.name), c.image));
    const cv::Mat got = DecodeToBGRA(dir.File(c.name));
    ASSERT_EQ(got.type(), CV_8UC4);
    EXPECT_EQ(got.size(), cv::Size(3, 2));
    EXPECT_EQ(At(got, 2, 1), c.want);
  }
}

// The bands put together are ToBGRA8 of the whole, whatever the form of the
// image and however its height falls on the band size.
TEST(CodecImage, BandsMakeTheSameBytesAsTheWholeImage) {
  cv::RNG rng(5);
  const int types[] = {CV_8UC1, CV_8UC2, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4, CV_32FC3};
  for (const int type : types) {
    for (const int rows : {1, 7, 8, 23}) {
      SCOPED_TRACE(cv::typeToString(type) + " rows " + std::to_string(rows));
      cv::Mat image(rows, 5, type);
      if (CV_MAT_DEPTH(type) == CV_32F) {
        rng.fill(image, cv::RNG::UNIFORM, 0.0, 1.0);
      } else {
        rng.fill(image, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_8U ? 256 : 65536);
      }
      cv::Mat joined(rows, 5, CV_8UC4, cv::Scalar::all(7));
      int next_top = 0;
      ASSERT_TRUE(cx::codec::ForEachBGRA8Band(image, 8, [&](const cv::Mat& band, int top) {
        EXPECT_EQ(top, next_top);
        ASSERT_EQ(band.type(), CV_8UC4);
        ASSERT_LE(top + band.rows, rows);
        band.copyTo(joined.rowRange(top, top + band.rows));
        next_top = top + band.rows;
      }));
      EXPECT_EQ(next_top, rows);
      const cv::Mat whole = cx::codec::ToBGRA8(image);
      EXPECT_EQ(cv::norm(joined, whole, cv::NORM_INF), 0);
    }
  }
  // No band at all for what has no BGRA form.
  int calls = 0;
  const auto count = [&calls](const cv::Mat&, int) { ++calls; };
  EXPECT_FALSE(cx::codec::ForEachBGRA8Band(cv::Mat(), 8, count));
  EXPECT_FALSE(cx::codec::ForEachBGRA8Band(cv::Mat(2, 2, CV_8UC(5)), 8, count));  // never read
  EXPECT_EQ(calls, 0);
}

// An EXIF block (a little-endian TIFF structure) holding only the orientation.
std::vector<uint8_t> ExifBlock(int orientation) {
  return {'I', 'I', 42, 0, 8, 0, 0, 0,                            // header, directory at 8
          1, 0,                                                   // one entry
          0x12, 0x01, 3, 0, 1, 0, 0, 0,                           // orientation, SHORT, 1 value
          static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};  // value, no next directory
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.insert(v.begin() + static_cast<long>(at + i), static_cast<uint8_t>(x >> (24 - 8 * i)));
}

// A PNG with a chunk inserted after its header chunk.
std::vector<uint8_t> WithPngChunk(std::vector<uint8_t> png, const char* type, const std::vector<uint8_t>& data) {
  const size_t at = 8 + 12 + 13;  // signature, IHDR
  std::vector<uint8_t> chunk(type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uint32_t crc = Crc32(chunk.data(), chunk.size());
  PutBE32(chunk, chunk.size(), crc);
  PutBE32(chunk, 0, static_cast<uint32_t>(data.size()));
  png.insert(png.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
  return png;
}

// A PNG with an "eXIf" chunk after its header chunk.
std::vector<uint8_t> PngWithOrientation(const cv::Mat& image, int orientation) {
  std::vector<uint8_t> png;
  cv::imencode(".png", image, png);
  return WithPngChunk(png, "eXIf", ExifBlock(orientation));
}

// A JPEG with an APP1 "Exif" segment after its start marker.
std::vector<uint8_t> JpegWithOrientation(const cv::Mat& image, int orientation) {
  std::vector<uint8_t> jpeg;
  cv::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 100});
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  const std::vector<uint8_t> exif = ExifBlock(orientation);
  app1.insert(app1.end(), exif.begin(), exif.end());
  const size_t len = app1.size() - 2;
  app1[2] = static_cast<uint8_t>(len >> 8);
  app1[3] = static_cast<uint8_t>(len);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

TEST(CodecImage, PhotosAreTurnedUprightByTheirExifOrientation) {
  // A 3 x 2 picture with a different colour in each corner as stored; after
  // the turn the corner that shows top left, and the size, follow the tag.
  cv::Mat stored(2, 3, CV_8UC3, cv::Scalar(0, 0, 0));
  stored.at<cv::Vec3b>(0, 0) = {255, 0, 0};    // stored top left: blue
  stored.at<cv::Vec3b>(0, 2) = {0, 255, 0};    // top right: green
  stored.at<cv::Vec3b>(1, 0) = {0, 0, 255};    // bottom left: red
  stored.at<cv::Vec3b>(1, 2) = {255, 255, 255};  // bottom right: white
  const cv::Vec4b blue{255, 0, 0, 255}, green{0, 255, 0, 255}, red{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Case {
    int orientation;
    cv::Size size;
    cv::Vec4b top_left;
  };
  const Case cases[] = {{1, {3, 2}, blue}, {2, {3, 2}, green}, {3, {3, 2}, white}, {4, {3, 2}, red},
                        {5, {2, 3}, blue}, {6, {2, 3}, red},   {7, {2, 3}, white}, {8, {2, 3}, green},
                        {9, {3, 2}, blue}};  // not a valid tag: as stored
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string path = dir.File("photo.png");
    WriteAllBytes(path, PngWithOrientation(stored, c.orientation));
    const cv::Mat got = DecodeToBGRA(path);
    ASSERT_EQ(got.size(), c.size);
    EXPECT_EQ(At(got, 0, 0), c.top_left);
  }
  // A camera JPEG turned a quarter: it opens upright, taller than wide.
  cv::Mat photo(40, 60, CV_8UC3, cv::Scalar(0, 0, 0));
  photo(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(255, 255, 255));  // stored top left
  const std::string path = dir.File("camera.jpg");
  WriteAllBytes(path, JpegWithOrientation(photo, 6));
  const cv::Mat got = DecodeToBGRA(path);
  ASSERT_EQ(got.size(), cv::Size(40, 60));
  EXPECT_GT(At(got, 35, 5)[0], 200);  // now top right
  EXPECT_LT(At(got, 5, 5)[0], 50);
}

// An uncompressed little-endian TIFF of an 8-bit BGR or BGRA image, with an
// orientation tag and, for four channels, the kind of its extra sample (as
// other programs write them; OpenCV writes neither).
std::vector<uint8_t> Tiff(const cv::Mat& bgr, int orientation, int extra_sample) {
  const int n = bgr.channels();
  const uint32_t data_size = static_cast<uint32_t>(bgr.total()) * n;
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const uint8_t* p = bgr.ptr<uint8_t>(y) + x * n;
      f.insert(f.end(), {p[2], p[1], p[0]});  // stored R, G, B
      if (n == 4) f.push_back(p[3]);
    }
  }
  if (f.size() % 2 != 0) f.push_back(0);  // directories and arrays start on even offsets
  const uint32_t bits_at = static_cast<uint32_t>(f.size());
  for (int i = 0; i < n; ++i) f.insert(f.end(), {8, 0});
  const uint32_t ifd = static_cast<uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(ifd >> (8 * i));
  std::vector<std::pair<uint16_t, uint32_t>> tags = {
      {256, static_cast<uint32_t>(bgr.cols)}, {257, static_cast<uint32_t>(bgr.rows)}, {258, bits_at},
      {259, 1}, {262, 2}, {273, 8}, {274, static_cast<uint32_t>(orientation)}, {277, static_cast<uint32_t>(n)},
      {278, static_cast<uint32_t>(bgr.rows)}, {279, data_size}, {284, 1}};
  if (n == 4) tags.push_back({338, static_cast<uint32_t>(extra_sample)});
  f.insert(f.end(), {static_cast<uint8_t>(tags.size()), 0});
  for (const auto& [tag, value] : tags) {
    const bool is_long = tag == 273 || tag == 279;  // strip offset and size; the others are SHORT
    const uint32_t count = tag == 258 ? static_cast<uint32_t>(n) : 1;
    f.insert(f.end(), {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(is_long ? 4 : 3),
                       0, static_cast<uint8_t>(count), 0, 0, 0});
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  f.insert(f.end(), {0, 0, 0, 0});  // no next directory
  return f;
}

// The TIFF decoder turns a picture by the file's orientation tag itself: it
// is turned once, not twice.
TEST(CodecImage, TiffFilesAreTurnedUprightOnce) {
  cv::Mat stored(2, 3, CV_8UC3, cv::Scalar(0, 0, 0));
  stored.at<cv::Vec3b>(0, 0) = {255, 0, 0};
  stored.at<cv::Vec3b>(0, 2) = {0, 255, 0};
  stored.at<cv::Vec3b>(1, 0) = {0, 0, 255};
  stored.at<cv::Vec3b>(1, 2) = {255, 255, 255};
  const cv::Vec4b blue{255, 0, 0, 255}, green{0, 255, 0, 255}, red{0, 0, 255, 255}, white{255, 255, 255, 255};
  const std::pair<int, cv::Vec4b> cases[] = {{1, blue}, {3, white}, {6, red}, {8, green}};
  TempDir dir;
  for (const auto& [orientation, top_left] : cases) {
    SCOPED_TRACE(orientation);
    const std::string path = dir.File("scan.tif");
    WriteAllBytes(path, Tiff(stored, orientation, 0));
    const cv::Mat got = DecodeToBGRA(path);
    ASSERT_EQ(got.size(), orientation >= 5 ? cv::Size(2, 3) : cv::Size(3, 2));
    EXPECT_EQ(At(got, 0, 0), top_left);
  }
}

// A TIFF's half-transparent pixels keep their colour whether the file holds
// its alpha straight (as most programs write it) or premultiplied; OpenCV's
// own files (alpha unspecified) read back to the byte.
TEST(CodecImage, TiffAlphaOpensStraight) {
  cv::Mat straight(1, 3, CV_8UC4);
  straight.at<cv::Vec4b>(0, 0) = {50, 100, 200, 128};
  straight.at<cv::Vec4b>(0, 1) = {0, 0, 0, 0};
  straight.at<cv::Vec4b>(0, 2) = {10, 20, 30, 255};
  cv::Mat premultiplied = straight.clone();
  premultiplied.at<cv::Vec4b>(0, 0) = {25, 50, 100, 128};
  TempDir dir;
  const std::string path = dir.File("layer.tif");
  struct Case {
    const cv::Mat* stored;
    int extra_sample;
    int tolerance;  // libtiff premultiplies straight 8-bit alpha on reading
  };
  for (const Case& c : {Case{&straight, 2, 1}, Case{&premultiplied, 1, 1}, Case{&straight, 0, 0}}) {
    SCOPED_TRACE(c.extra_sample);
    WriteAllBytes(path, Tiff(*c.stored, 1, c.extra_sample));
    const cv::Mat got = DecodeToBGRA(path);
    ASSERT_EQ(got.size(), cv::Size(3, 1));
    for (int x = 0; x < 3; ++x) {
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(At(got, x)[ch], straight.at<cv::Vec4b>(0, x)[ch], c.tolerance) << x;
    }
  }
}

// A grey PNG whose transparency is one grey value (a tRNS chunk, as PNG
// optimisers write grey pictures with see-through backgrounds) opens with
// those pixels transparent, at 1, 8 and 16 bits.
TEST(CodecImage, GreyPngTransparentColourOpensTransparent) {
  TempDir dir;
  const std::string path = dir.File("icon.png");
  struct Case {
    int type;
    double key;  // in the file's range
    std::vector<int> params;
    std::vector<uint8_t> trns;
  };
  const Case cases[] = {{CV_8UC1, 200, {}, {0, 200}},
                        {CV_16UC1, 40000, {}, {0x9C, 0x40}},
                        {CV_8UC1, 255, {cv::IMWRITE_PNG_BILEVEL, 1}, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    cv::Mat grey(1, 2, c.type, cv::Scalar(0));
    grey.col(1).setTo(cv::Scalar(c.key));
    std::vector<uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", grey, png, c.params));
    WriteAllBytes(path, WithPngChunk(png, "tRNS", c.trns));
    const cv::Mat got = DecodeToBGRA(path);
    ASSERT_EQ(got.size(), cv::Size(2, 1));
    EXPECT_EQ(At(got, 0), cv::Vec4b(0, 0, 0, 255));  // black, opaque
    EXPECT_EQ(At(got, 1)[3], 0);                     // the key's pixel
  }
}

TEST(CodecImage, UnreadableFilesGiveNothing) {
  TempDir dir;
  WriteAllBytes(dir.File("bad.png"), {0x89, 'P', 'N', 'G', 0, 1, 2});
  EXPECT_TRUE(DecodeToBGRA(dir.File("bad.png")).empty());
  EXPECT_TRUE(DecodeToBGRA(dir.File("missing.png")).empty());
}

TEST(CodecImage, EncodesForTheExtension) {
  cv::Mat img(1, 2, CV_8UC4);
  img.at<cv::Vec4b>(0, 0) = {0, 0, 0, 0};          // transparent
  img.at<cv::Vec4b>(0, 1) = {200, 100, 50, 255};   // opaque
  std::vector<unsigned char> bytes;
  EXPECT_FALSE(EncodeForPath("a.xyz", img, bytes));
  EXPECT_FALSE(EncodeForPath("noextension", img, bytes));
  EXPECT_TRUE(bytes.empty());

  ASSERT_TRUE(EncodeForPath("a.PNG", img, bytes));  // case ignored; alpha kept
  cv::Mat back = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC4);
  EXPECT_EQ(At(back, 0), cv::Vec4b(0, 0, 0, 0));
  EXPECT_EQ(At(back, 1), cv::Vec4b(200, 100, 50, 255));

  ASSERT_TRUE(EncodeForPath("a.bmp", img, bytes));  // no alpha: laid over white
  back = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC3);
  EXPECT_EQ(back.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(back.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 100, 50));
}

TEST(CodecImage, EverySingleImageFormatGivesItsPictureBack) {
  // Opaque greys, so that the grey and the colour formats all hold them.
  cv::Mat img(1, 4, CV_8UC4);
  const int greys[] = {0, 90, 200, 255};
  for (int x = 0; x < 4; ++x) img.at<cv::Vec4b>(0, x) = cv::Vec4b(greys[x], greys[x], greys[x], 255);
  struct Case {
    const char* ext;
    int tolerance;  // shared-exponent pixels round
  };
  const Case cases[] = {{".png", 0}, {".tif", 0}, {".bmp", 0}, {".ppm", 0}, {".pgm", 0}, {".pam", 0},
                        {".sr", 0},  {".exr", 0}, {".pfm", 0}, {".hdr", 2}};
  TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ext);
    const std::string path = dir.File(std::string("saved") + k.ext);
    std::vector<unsigned char> bytes;
    std::string why;
    ASSERT_TRUE(EncodeForPath(path, img, bytes, cv::Vec3b(255, 255, 255), &why)) << why;
    WriteAllBytes(path, bytes);
    const cv::Mat back = DecodeToBGRA(path);
    ASSERT_EQ(back.size(), img.size());
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(At(back, x)[c], At(img, x)[c], k.tolerance) << "x " << x << " c " << c;
    }
  }
}

}  // namespace
