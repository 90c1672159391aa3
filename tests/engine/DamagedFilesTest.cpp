// Picture files damaged or cut short by other programs (an interrupted copy
// or download, a full disk, bytes written over), opened the way the user
// opens them: each is refused with one alert naming the file, the file stays
// as it was, and the document already open is left alone.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "NoisyPhoto.h"
#include "ShippedPhotoshopPlugin.h"
#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

uint32_t Get32(const Bytes& b, std::size_t at, bool big_endian) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(big_endian ? i : 3 - i)];
  return v;
}

// Where the part of the file that holds the document ends. The native and
// the Photoshop formats end with a composed picture that their readers do
// not need when the layers are whole (a cut there loses nothing and opens);
// the other formats need every byte.
std::size_t DocumentEnd(const std::string& ext, const Bytes& b) {
  if (ext == ".pvd") return 34 + Get32(b, 30, false);  // header, layer section length, the section
  if (ext == ".psd") {
    std::size_t at = 26;                          // header
    for (int block = 0; block < 2; ++block) at += 4 + Get32(b, at, true);  // colour mode, resources
    return at + 4 + Get32(b, at, true);           // layer and mask section
  }
  return b.size();
}

Bytes Cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

class DamagedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    c_.SetStartDirectory(StartFolderWithPhotoshopPlugin(dir_.path()).c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
    const TskPixel32 red = tskPixel32(0, 0, 255, 255);
    open_ = c_.CreateNewFile(8, 8, &red);
    ASSERT_NE(open_, nullptr);
  }
  void TearDown() override {
    open_.reset();
    c_.End();
    platform::SetAlertHook({});
  }

  // The bytes the program itself writes for a small document in `ext`.
  Bytes Saved(const char* ext) {
    const TskPixel32 blue = tskPixel32(255, 40, 0, 255);
    std::shared_ptr<ImgFile> doc = c_.CreateNewFile(40, 30, &blue);
    const std::string path = dir_.File(std::string("saved") + ext);
    EXPECT_TRUE(c_.SaveAsImgFile(path.c_str(), doc));
    c_.DeleteImgFile(doc);
    c_.SetActiveFile(open_);
    return ReadAllBytes(path);
  }

  // Opens `path` and checks the refusal: one alert naming the file (and
  // holding `reason` when given), the file unchanged, the open document
  // still the only one, active and as it was.
  void ExpectRefused(const std::string& path, const std::string& reason = "") {
    const Bytes before = fs::is_regular_file(path) ? ReadAllBytes(path) : Bytes{};
    const uint64_t history = open_->GetUndoHandleSize();
    alerts_.clear();
    EXPECT_EQ(c_.LoadImgFile(path.c_str()), nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(path), std::string::npos) << alerts_[0];
    if (!reason.empty()) {
      EXPECT_NE(alerts_[0].find(reason), std::string::npos) << alerts_[0];
    }
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(ReadAllBytes(path), before);
    }
    EXPECT_EQ(c_.GetImgFileCount(), 1u);
    EXPECT_EQ(c_.GetActiveFile(), open_);
    EXPECT_EQ(open_->GetUndoHandleSize(), history);
    TskPixel32 p = tskPixel32(1, 2, 3, 4);
    open_->GetLayerAtIndex(0)->GetPixel(7, 7, &p);
    EXPECT_EQ(p, tskPixel32(0, 0, 255, 255));
  }

  TempDir dir_;
  Canvex c_;
  std::shared_ptr<ImgFile> open_;
  std::vector<std::string> alerts_;
};

// libjpeg decodes such a file without an error and fills the missing part
// with grey: the user would take half a photo for the whole one.
TEST_F(DamagedFilesTest, AJpegCutShortIsRefusedAsIncomplete) {
  Bytes jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", NoisyPhoto(96, 64, 5), jpeg));
  const std::string whole = dir_.File("whole.jpg");
  WriteAllBytes(whole, jpeg);
  for (const std::size_t n : {jpeg.size() * 6 / 10, jpeg.size() * 9 / 10, jpeg.size() - 1}) {
    SCOPED_TRACE(n);
    const std::string path = dir_.File("photo.jpg");
    WriteAllBytes(path, Cut(jpeg, n));
    ExpectRefused(path, "damaged or incomplete");
  }
  // The whole file still opens, and so does one with bytes after its end.
  Bytes trailing = jpeg;
  trailing.insert(trailing.end(), {'t', 'a', 'i', 'l'});
  WriteAllBytes(dir_.File("trailing.jpg"), trailing);
  for (const std::string& path : {whole, dir_.File("trailing.jpg")}) {
    SCOPED_TRACE(path);
    alerts_.clear();
    std::shared_ptr<ImgFile> doc = c_.LoadImgFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetImgSize(), cv::Size(96, 64));
    EXPECT_TRUE(alerts_.empty());
    c_.DeleteImgFile(doc);
    c_.SetActiveFile(open_);
  }
}

// Every format the program opens, cut at several lengths and with its
// signature overwritten; empty files, and folders named like pictures.
TEST_F(DamagedFilesTest, EveryFormatCutShortOrOverwrittenIsRefused) {
  struct Format {
    const char* ext;
    Bytes bytes;
  };
  std::vector<Format> formats;
  for (const char* ext : {".png", ".jpg", ".tif", ".webp", ".bmp", ".jp2"}) {
    Bytes b;
    ASSERT_TRUE(cv::imencode(ext, NoisyPhoto(96, 64, 5), b)) << ext;
    formats.push_back({ext, b});
  }
  formats.push_back({".pvd", Saved(".pvd")});
  formats.push_back({".psd", Saved(".psd")});
  for (const Format& f : formats) {
    SCOPED_TRACE(f.ext);
    ASSERT_GT(f.bytes.size(), 64u);
    const std::string path = dir_.File(std::string("damaged") + f.ext);
    const std::size_t end = DocumentEnd(f.ext, f.bytes);
    ASSERT_LE(end, f.bytes.size());
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{12}, end / 3, end * 6 / 10, end - 1}) {
      SCOPED_TRACE(n);
      WriteAllBytes(path, Cut(f.bytes, n));
      ExpectRefused(path);
    }
    // The signature written over: a damaged picture, not a format the
    // program does not know.
    const bool codec = std::string(f.ext) != ".pvd" && std::string(f.ext) != ".psd";
    Bytes flipped = f.bytes;
    for (int i = 0; i < 4; ++i) flipped[static_cast<std::size_t>(i)] ^= 0x5A;
    WriteAllBytes(path, flipped);
    ExpectRefused(path, codec ? "the file is damaged" : "");

    const std::string folder = dir_.File(std::string("folder") + f.ext);
    fs::create_directory(folder);
    ExpectRefused(folder, codec ? "it is a folder" : "not a regular file");
  }
}

// A device reads without end and a pipe blocks its open: both are refused
// at once, before any reader opens them.
TEST_F(DamagedFilesTest, ADeviceOrAPipeIsRefusedWithoutReadingIt) {
  for (const char* ext : {".png", ".pvd", ".psd", ""}) {
    SCOPED_TRACE(ext);
    const std::string device = dir_.File(std::string("zero") + ext);
    fs::create_symlink("/dev/zero", device);
    ExpectRefused(device, "not a regular file");
    const std::string pipe = dir_.File(std::string("pipe") + ext);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ExpectRefused(pipe, "not a regular file");
  }
}

TEST_F(DamagedFilesTest, AFileThatMayNotBeReadIsRefused) {
  Bytes png;
  ASSERT_TRUE(cv::imencode(".png", NoisyPhoto(96, 64, 5), png));
  for (const char* ext : {".png", ".pvd", ".psd"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir_.File(std::string("locked") + ext);
    WriteAllBytes(path, ext == std::string(".png") ? png : Saved(ext));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "the permissions do not bind this user";
    ExpectRefused(path);
  }
}

}  // namespace
