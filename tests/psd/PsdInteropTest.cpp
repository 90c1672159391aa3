// Other programs read what we write, and we read what they write: the
// JavaScript library ag-psd (AgPsd.h) and ImageMagick.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgPsd.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"

using namespace psd;

namespace {

// The merged image of our sample is opaque where ag-psd and ImageMagick
// would otherwise be free to treat colour under zero alpha differently.
PsdDocument InteropSample() {
  PsdDocument doc = SampleDocument();
  // Replaces the merged alpha alone; the layers keep the transparency that SampleDocument gives
  // them.
  doc.merged_alpha = FilledPlane(doc.width, doc.height, 255);
  return doc;
}

// Writes a document, has the script print it as text lines and compares them with the lines
// AgPsdLines makes from our own copy. Both sides must use the same line format, so a change to one
// needs a change to the other.
TEST(PsdInterop, AgPsdReadsWhatWeWrite) {
  REQUIRE_AGPSD();
  TempDir dir;
  PsdDocument doc = InteropSample();
  // A document with transparency too: ag-psd reads the merged alpha as is.
  doc.merged_alpha = PatternPlane(doc.width, doc.height, 5);
  // Setting the lowest bit turns 0 into 1 and leaves odd values alone, so no pixel is fully
  // transparent. At alpha 0 the blend with white would leave nothing of the colour to recover.
  for (uint8_t& a : doc.merged_alpha.data) a |= 1;
  ASSERT_TRUE(WritePsdFile(dir.File("ours.psd"), doc, nullptr));
  int status = 0;
  std::string out = RunAgPsdScript("read_psd.js", Quote(dir.File("ours.psd")), &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> got = SplitLines(out);
  // The merged colour goes out blended with white; both readers take the
  // white back out the same way, so compare with what we read back.
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("ours.psd"), back, result)) << result.message;
  // Only the merged colours are replaced. The merged alpha and all layers are still compared with
  // what was written, not with what our reader made of it.
  doc.merged_red = back.merged_red;
  doc.merged_green = back.merged_green;
  doc.merged_blue = back.merged_blue;
  std::vector<std::string> expected = AgPsdLines(doc);
  // The loop indexes both lists by the same number, so unequal lengths must end the test here.
  ASSERT_EQ(got.size(), expected.size()) << out.substr(0, 2000);
  for (size_t i = 0; i < got.size(); ++i) {
    // The first 300 characters are enough to show what differs in a readable message. The next
    // check compares the whole line without printing its pixels.
    EXPECT_EQ(got[i].substr(0, 300), expected[i].substr(0, 300)) << "line " << i;
    EXPECT_TRUE(got[i] == expected[i]) << "line " << i << " differs in its pixels";
  }
}

// Gives each pixel a value that depends on its place, channel and seed, so shifted or swapped
// planes do not match. Sums wrap at 256: x 39, y 29, channel 2 and seed 0 give 273 + 377 + 100 =
// 750, which becomes 238. write_psd.js must use the same formula.
uint8_t Formula(int x, int y, int c, int seed) { return static_cast<uint8_t>((x * 7 + y * 13 + c * 50 + seed) & 255); }

// Coordinates count from the layer's own corner, not the document's. Channel 3 is alpha, expected
// to be 255 for an opaque layer. A mismatch is reported once per channel, not once per pixel.
void ExpectFormulaPlanes(const PsdLayerRecord& rec, int seed, bool opaque) {
  const PsdPlane* planes[4] = {&rec.red, &rec.green, &rec.blue, &rec.alpha};
  for (int c = 0; c < 4; ++c) {
    const PsdPlane& p = *planes[c];
    ASSERT_EQ(p.width, rec.rect.Width());
    ASSERT_EQ(p.height, rec.rect.Height());
    bool same = true;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        uint8_t want = (c == 3 && opaque) ? 255 : Formula(x, y, c, seed);
        same &= p.Row(y)[x] == want;
      }
    }
    EXPECT_TRUE(same) << rec.name << " channel " << c;
  }
}

TEST(PsdInterop, WeReadWhatAgPsdWrites) {
  REQUIRE_AGPSD();
  TempDir dir;
  int status = 0;
  std::string out = RunAgPsdScript("write_psd.js", Quote(dir.File("theirs.psd")), &status);
  ASSERT_EQ(status, 0) << out;
  PsdDocument doc;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("theirs.psd"), doc, result)) << result.message;
  EXPECT_TRUE(result.warnings.empty());
  ASSERT_EQ(doc.width, 40);
  ASSERT_EQ(doc.height, 30);
  // Three layers and a group make five records, as the group takes two: its divider below the
  // child and its own record above it.
  ASSERT_EQ(doc.records.size(), 5u);
  const PsdRecordKind kinds[] = {PsdRecordKind::kLayer, PsdRecordKind::kGroupBegin,
                                 PsdRecordKind::kLayer, PsdRecordKind::kGroupEnd,
                                 PsdRecordKind::kLayer};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(doc.records[i].kind, kinds[i]) << i;
  const PsdLayerRecord& bottom = doc.records[0];
  const PsdLayerRecord& child = doc.records[2];
  const PsdLayerRecord& group = doc.records[3];
  const PsdLayerRecord& top = doc.records[4];
  EXPECT_EQ(bottom.name, "bottom");
  EXPECT_EQ(group.name, "グループ");
  EXPECT_TRUE(group.group_open);
  EXPECT_EQ(child.name, "child");
  EXPECT_EQ(child.blend, SYNTH_FOURCC_MUL);
  // Accepts 127 to 129, as half of 255 is 127.5 and may be rounded either way.
  EXPECT_NEAR(child.opacity, 128, 1);
  EXPECT_TRUE(child.hidden);
  EXPECT_EQ(top.blend, SYNTH_FOURCC_BURN);
  // Twelve wide and 15 high, starting three pixels left of the document and ending five below its
  // 30 rows. The pixel check further down needs the parts outside to be kept.
  EXPECT_EQ(top.rect, (PsdRect{20, -3, 35, 9}));
  ExpectFormulaPlanes(bottom, 0, true);
  ExpectFormulaPlanes(child, 1, false);
  ExpectFormulaPlanes(top, 2, false);
  ASSERT_TRUE(child.mask.has_value());
  EXPECT_EQ(child.mask->rect, (PsdRect{6, 8, 12, 18}));
  // The mask is 10 wide and 6 high, so pixel i lies at column i % 10 and row i / 10.
  ASSERT_EQ(child.mask->plane.data.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(child.mask->plane.data[i], Formula(i % 10, i / 10, 0, 3)) << i;
  }

  // The merged image as ag-psd itself reads it back.
  std::string theirs = RunAgPsdScript("read_psd.js", Quote(dir.File("theirs.psd")), &status);
  ASSERT_EQ(status, 0) << theirs;
  std::vector<std::string> lines = SplitLines(theirs);
  ASSERT_FALSE(lines.empty());
  // Compares two readings of the same file, ours and ag-psd's own. EXPECT_TRUE keeps the long
  // pixel text out of a failure message.
  EXPECT_TRUE(lines.back() == "merged\t" + Rgba(doc.merged_red, doc.merged_green,
                                                   doc.merged_blue, doc.merged_alpha));
}

TEST(PsdInterop, ImageMagickReadsOurMergedImage) {
  if (!HaveCommand("convert") || !HaveCommand("identify")) {
    GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
  }
  TempDir dir;
  PsdDocument doc = InteropSample();
  ASSERT_TRUE(WritePsdFile(dir.File("ours.psd"), doc, nullptr));
  int status = 0;
  // The suffix [0] picks the first image ImageMagick finds in a PSD, the merged one; the layers
  // come after it. Error output is joined in, so a warning also fails the exact comparison below.
  std::string info = RunCommand("identify -format '%m %w %h\\n' " + Quote(dir.File("ours.psd") + "[0]") +
                             " 2>&1",
                         &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_EQ(info, "PSD 48 40\n");
  // Writes bare bytes without a header, four to a pixel: 48 * 40 * 4 = 7680.
  RunCommand("convert " + Quote(dir.File("ours.psd") + "[0]") + " -depth 8 " +
          Quote("RGBA:" + dir.File("merged.rgba")) + " 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> raw = ReadAllBytes(dir.File("merged.rgba"));
  // The document's own colours can serve here without reading them back, because InteropSample
  // makes the merged image opaque and blending with white then changes nothing.
  std::string expected = Rgba(doc.merged_red, doc.merged_green, doc.merged_blue, doc.merged_alpha);
  EXPECT_TRUE(Hex(raw) == expected) << "ImageMagick's merged image differs from ours";
}

}  // namespace
