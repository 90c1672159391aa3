// Photoshop files written by another program, read through the plug-in into
// a document (layers, groups, user masks as alpha-mask layers) and composed
// by the engine's update cycle: the root group's image (composed over
// transparency) against the composite the writer stored in the file. The
// largest difference per file is printed.
//
// Colour is compared as the picture shows it, flattened onto white: a
// difference in the colour of a partly transparent pixel counts as much as it
// shows. (The writer's own composite of partly transparent pixels is off the
// exact result by up to 1.5 levels of colour; ours is within 0.5.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ImgLayerGroup.h"

using namespace psd;

namespace {

struct CompositeCase {
  const char* file;
  int bound;  // largest colour and alpha difference accepted
};

const CompositeCase kCases[] = {
    {"blend-modes/normal.psd", 2},      {"blend-modes/multiply.psd", 2},
    {"blend-modes/darken.psd", 2},      {"blend-modes/lighten.psd", 2},
    {"blend-modes/screen.psd", 2},      {"blend-modes/difference.psd", 2},
    {"blend-modes/overlay.psd", 2},     {"blend-modes/hard-light.psd", 2},
    {"blend-modes/color-burn.psd", 2},  {"blend-modes/color-dodge.psd", 2},
    {"blend-modes/soft-light.psd", 8},  {"blend-modes/pass-through.psd", 2},
    {"mask.psd", 2},                    {"masks3.psd", 2},
    {"mask-disabled.psd", 2},
};

// A colour channel of a pixel flattened onto white.
int OnWhite(int colour, int alpha) { return (colour * alpha + 255 * (255 - alpha) + 127) / 255; }

class PsdBlendComposition : public ::testing::Test {
 protected:
  void SetUp() override {
    ImgFileIOServices services;
    services.create_file = &CreateCXImgFile;
    ImgFileIOMG::SetServices(services);
    ImgFileIOMG::SetStartDir(CX_RUN_DIR);
    ASSERT_TRUE(ImgFileIOMG::Init("data/img_file_io_dll"));
  }
  void TearDown() override {
    if (file_) file_->Close();
    ImgFileIOMG::End();
  }

  // Reads `name` as a model (for its stored composite) and opens it through
  // the plug-in; runs one update cycle. False when either fails.
  bool Open(const std::string& name) {
    const std::string path = TestDataDir() + "/psd/" + name;
    doc_ = PsdDocument{};
    PsdReadResult result;
    if (!ReadPsdFile(path, doc_, result) || !doc_.HasMergedImage()) return false;
    if (file_) file_->Close();
    file_ = ImgFileIOMG::LoadImgFile(path.c_str());
    if (!file_) return false;
    file_->LockUpdateData();
    RECT changed;
    file_->Update(nullptr, &changed);
    file_->ClearUpdateData();
    file_->UnlockUpdateData();
    // The layers over transparency, as the file's merged image holds them.
    composed_ = cv::Mat(file_->GetImgSize(), CV_8UC4, cv::Scalar::all(0));
    file_->GetRootLayerGroup()->BltRectSynthPixel(&composed_, 0, 0, 0, 0, composed_.cols, composed_.rows);
    return true;
  }

  TskPixel32 Ours(int x, int y) const { return TskPixel32{composed_.at<uint32_t>(y, x)}; }
  TskPixel32 Theirs(int x, int y) const {
    const size_t i = static_cast<size_t>(y) * doc_.width + x;
    const uint8_t a = doc_.merged_alpha.data.empty() ? 255 : doc_.merged_alpha.data[i];
    return tskPixel32(doc_.merged_blue.data[i], doc_.merged_green.data[i], doc_.merged_red.data[i], a);
  }

  PsdDocument doc_;
  std::shared_ptr<ImgFile> file_;
  cv::Mat composed_;
};

}  // namespace

TEST_F(PsdBlendComposition, FilesComposeToTheirWritersComposite) {
  std::string report;
  for (const CompositeCase& c : kCases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Open(c.file));
    int colour = 0, alpha = 0;
    for (int y = 0; y < doc_.height; ++y) {
      for (int x = 0; x < doc_.width; ++x) {
        const TskPixel32 ours = Ours(x, y), theirs = Theirs(x, y);
        alpha = std::max(alpha, std::abs(ours.a - theirs.a));
        const int ours_c[3] = {ours.b, ours.g, ours.r}, theirs_c[3] = {theirs.b, theirs.g, theirs.r};
        for (int c = 0; c < 3; ++c) {
          colour = std::max(colour, std::abs(OnWhite(ours_c[c], ours.a) - OnWhite(theirs_c[c], theirs.a)));
        }
      }
    }
    char line[160];
    std::snprintf(line, sizeof(line), "  %-34s largest difference: colour %3d, alpha %3d\n", c.file,
                  colour, alpha);
    report += line;
    EXPECT_LE(colour, c.bound);
    EXPECT_LE(alpha, c.bound);
  }
  std::printf("Composed files against their writers' composites:\n%s", report.c_str());
}

// mask_parameters.psd stores no composite of its layers: its composite is
// white and opaque everywhere (a writer's placeholder), while its top layer is
// a black shape shown through a mask that came from a vector shape. The shape
// composes where its mask is white and nowhere else.
TEST_F(PsdBlendComposition, MaskFromAShapeShowsTheShape) {
  ASSERT_TRUE(Open("mask_parameters.psd"));
  for (int y = 0; y < doc_.height; ++y) {
    for (int x = 0; x < doc_.width; ++x) ASSERT_EQ(Theirs(x, y).value, 0xFFFFFFFFu) << x << "," << y;
  }
  const PsdUserMask& mask = *doc_.records.back().mask;
  for (int y = 0; y < doc_.height - 2; ++y) {  // the white layer ends 2 rows short
    for (int x = 0; x < doc_.width; ++x) {
      const bool inside = x >= mask.rect.left && x < mask.rect.right && y >= mask.rect.top &&
                          y < mask.rect.bottom;
      const int m = inside ? mask.plane.data[static_cast<size_t>(y - mask.rect.top) * mask.rect.Width() +
                                             (x - mask.rect.left)]
                           : mask.default_color;
      const TskPixel32 ours = Ours(x, y);
      ASSERT_EQ(ours.a, 255);
      ASSERT_EQ(ours.r, 255 - m) << x << "," << y;  // black over white by the mask's grey
    }
  }
}
