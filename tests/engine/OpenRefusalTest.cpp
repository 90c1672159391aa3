// Opening and saving as the user meets it: a file that does not open says
// why, in one alert that the log keeps too, whichever reader refused it (the
// native format, the Photoshop plug-in, the image codecs); a refused save
// says why and leaves the file already there as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ShippedPhotoshopPlugin.h"
#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/LogCapture.h"
#include "platform/Alert.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, std::initializer_list<uint32_t> values, int width) {
  for (uint32_t v : values) {
    for (int s = 8 * (width - 1); s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  }
}

// The 26-byte header of a 4 x 4 Photoshop document, then the colour-mode and
// resource sections, empty.
Bytes PsdHead(uint16_t version, uint16_t depth) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Put(b, {version}, 2);
  Put(b, {0, 0, 0}, 2);
  Put(b, {3}, 2);
  Put(b, {4, 4}, 4);
  Put(b, {depth, 3}, 2);
  Put(b, {0, 0}, 4);
  return b;
}

// A native document whose layer section is longer than the file.
Bytes PvdCutAfterHeader() {
  Bytes b = {'P', 'V', 'L', 'M', 1, 0, 0, 0, 4, 0, 4, 0, 0, 0, 4, 0, 0, 0, 8, 0};
  b.resize(30, 0);
  b.insert(b.end(), {0xE8, 0x03, 0, 0});  // 1000 bytes, little-endian
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The native format and the Photoshop plug-in claim these names.
bool ClaimedByADocumentFormat(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext == ".pvd" || ext == ".psd" || ext == ".psb";
}

class OpenRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    c_.SetStartDirectory(StartFolderWithPhotoshopPlugin(dir_.path()).c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    c_.End();
    platform::SetAlertHook({});
  }

  TempDir dir_;
  Canvex c_;
  std::unique_ptr<LogCapture> log_;
  std::vector<std::string> alerts_;
};

TEST_F(OpenRefusalTest, EveryFileThatDoesNotOpenSaysWhyOnce) {
  struct Case {
    const char* name;
    bool exists;
    Bytes bytes;
    std::vector<std::string> alert;  // the alert holds each; the first is the reason
  };
  const Case cases[] = {
      {"cut.psd", true, Cat(PsdHead(1, 8), {0x7F, 0xFF, 0xFF, 0xFF}),
       {"layer and mask section runs past the end of the file", "PSDファイルの読み込みに失敗しました。"}},
      {"deep.psd", true, Cat(PsdHead(1, 16), {0, 0, 0, 0}),
       {"16-bit channels are not supported", "PSDファイルの読み込みに失敗しました。"}},
      {"large.psb", true, Cat(PsdHead(2, 8), {0, 0, 0, 0}),
       {"large documents (PSB) are not supported", "PSDファイルの読み込みに失敗しました。"}},
      {"gone.psd", false, {}, {"No such file or directory", "PSDファイルの読み込みに失敗しました。", "err = 2"}},
      {"cut.pvd", true, PvdCutAfterHeader(), {"layer section length", "PVDファイルの読み込みに失敗しました。"}},
      {"gone.pvd", false, {}, {"No such file or directory", "PVDファイルの読み込みに失敗しました。", "err = 2"}},
      {"broken.png", true, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3},
       {"the image data is damaged", "画像ファイルの読み込みに失敗しました。"}},
      {"notes.txt", true, {'h', 'e', 'l', 'l', 'o'},
       {"no image codec reads this kind of file", "画像ファイルの読み込みに失敗しました。"}},
      {"gone.png", false, {}, {"cannot open the file", "画像ファイルの読み込みに失敗しました。"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir_.File(k.name);
    if (k.exists) WriteAllBytes(path, k.bytes);
    alerts_.clear();
    log_->Clear();
    EXPECT_EQ(c_.LoadImgFile(path.c_str()), nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(path), std::string::npos) << alerts_[0];
    for (const std::string& part : k.alert) EXPECT_NE(alerts_[0].find(part), std::string::npos) << alerts_[0];
    // A document format's own refusal is the whole story: the image codecs,
    // which do not read that format, add no second reason to the log.
    if (ClaimedByADocumentFormat(k.name)) {
      EXPECT_EQ(log_->Count(LOG_LEVEL_2, "image codec"), 0u);
    }
    EXPECT_GE(log_->Count(LOG_LEVEL_2, k.alert[0]), 1u);
    EXPECT_EQ(c_.GetImgFileCount(), 0u);
    EXPECT_EQ(c_.GetActiveFile(), nullptr);
  }
}

TEST_F(OpenRefusalTest, ARefusedSaveSaysWhyAndKeepsTheFileThere) {
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> small = c_.CreateNewFile(4, 4, &white);
  // Wider than either document format stores.
  std::shared_ptr<ImgFile> wide = c_.CreateNewFile(30001, 1, &white);
  ASSERT_TRUE(small && wide);
  struct Case {
    const char* name;
    std::shared_ptr<ImgFile> doc;
    std::string reason;
  };
  const Case cases[] = {
      {"a.psb", small, "large documents (PSB) are not supported"},
      {"wide.psd", wide, "image size 30001 x 1 cannot be stored"},
      {"wide.pvd", wide, "canvas size not storable"},
      {"a.unknownext", small, "no image codec writes this kind of file"},
  };
  const Bytes before = {'o', 'l', 'd'};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir_.File(k.name);
    WriteAllBytes(path, before);
    const std::string old_path = k.doc->GetPath();
    alerts_.clear();
    log_->Clear();
    EXPECT_FALSE(c_.SaveAsImgFile(path.c_str(), k.doc));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(path), std::string::npos) << alerts_[0];
    EXPECT_NE(alerts_[0].find(k.reason), std::string::npos) << alerts_[0];
    if (ClaimedByADocumentFormat(k.name)) {
      EXPECT_EQ(log_->Count(LOG_LEVEL_2, "image codec"), 0u);
    }
    EXPECT_EQ(ReadAllBytes(path), before);
    EXPECT_EQ(k.doc->GetPath(), old_path);
  }
  // The same document saves where the format can hold it.
  alerts_.clear();
  EXPECT_TRUE(c_.SaveAsImgFile(dir_.File("a.psd").c_str(), small));
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
