// Documents written by other programs: each is read, or refused with the
// reason, and what is read holds together.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PsdBlendKey.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"

using namespace psd;

namespace {

std::string DataFile(const std::string& name) { return TestDataDir() + "/psd/" + name; }

// One letter per record, bottom to top: L layer, ( divider, ) group record.
std::string Shape(const PsdDocument& doc) {
  // Records run bottom to top, so a group's divider comes before its contents and its group record
  // after them. A background below a group of one layer reads "L(L)": layer, divider, layer
  // inside, group record.
  std::string s;
  for (const PsdLayerRecord& rec : doc.records) {
    s += rec.kind == PsdRecordKind::kLayer ? 'L' : rec.kind == PsdRecordKind::kGroupBegin ? '(' : ')';
  }
  return s;
}

// Dividers are skipped, so the list is shorter than the shape by one entry for each "(". For
// "L(L)" it holds three names, with the group's own name after those of the layers inside it.
std::vector<std::string> Names(const PsdDocument& doc) {
  std::vector<std::string> names;
  for (const PsdLayerRecord& rec : doc.records) {
    if (rec.kind != PsdRecordKind::kGroupBegin) names.push_back(rec.name);
  }
  return names;
}

// The buffer length is compared as well as the stated size, because a plane can carry the right
// width and height over too few bytes. The 64-bit parameters keep the product w * h from
// overflowing 32 bits.
bool PlaneHasSize(const PsdPlane& p, int64_t w, int64_t h) {
  return p.width == w && p.height == h && p.data.size() == static_cast<size_t>(w * h);
}

void ExpectConsistent(const PsdDocument& doc) {
  for (const PsdLayerRecord& rec : doc.records) {
    // Dividers, group records and layers with an empty rectangle are passed over whole, so a mask
    // on one of them is not checked either.
    if (rec.kind != PsdRecordKind::kLayer || rec.rect.IsEmpty()) continue;
    int64_t w = rec.rect.Width(), h = rec.rect.Height();
    EXPECT_TRUE(PlaneHasSize(rec.red, w, h) && PlaneHasSize(rec.green, w, h) &&
                PlaneHasSize(rec.blue, w, h) && PlaneHasSize(rec.alpha, w, h))
        << rec.name;
    // A mask has a rectangle of its own, so its plane is measured against that and not against the
    // layer's.
    if (rec.mask && !rec.mask->rect.IsEmpty()) {
      EXPECT_TRUE(PlaneHasSize(rec.mask->plane, rec.mask->rect.Width(), rec.mask->rect.Height()));
    }
  }
}

// The error field decides how the rest of a row is used. With kNone, message_part is looked for
// among the warnings and the shape is compared. With another kind, message_part must be within the
// error text, and shape and names are ignored.
struct ReadCase {
  const char* file;
  PsdErrorKind error;
  const char* message_part;  // error text, or a warning text that must appear
  const char* shape;
  std::vector<std::string> names;  // empty: not checked
};

const ReadCase kReadCases[] = {
    {"0layers.psd", PsdErrorKind::kNone, "", "", {}},
    {"1layer.psd", PsdErrorKind::kNone, "", "L", {"Фон"}},
    {"2layers.psd", PsdErrorKind::kNone, "", "LL", {"Фон", "Слой"}},
    {"transparentbg-gimp.psd", PsdErrorKind::kNone, "", "L", {"Фон"}},
    {"group.psd", PsdErrorKind::kNone, "", "L(L)", {"Background", "Shape 1", "Group 1"}},
    {"empty-group.psd", PsdErrorKind::kNone, "", "L()", {"Background", "group"}},
    {"hidden-groups.psd", PsdErrorKind::kNone, "", "L(L)(L)", {}},
    {"hidden-layer.psd", PsdErrorKind::kNone, "", "LLL", {"Background", "Shape 1", "Shape 2"}},
    {"mask.psd", PsdErrorKind::kNone, "", "LLL", {"Background", "Background copy", "Shape 1"}},
    {"mask-disabled.psd", PsdErrorKind::kNone, "", "LLL", {}},
    {"mask_parameters.psd", PsdErrorKind::kNone, "", "LL", {"0", "Rectangle 1"}},
    {"masks3.psd", PsdErrorKind::kNone, "", "L(L)", {}},
    {"colormodes/4x4_8bit_rgb.psd", PsdErrorKind::kNone, "", "LL", {"Layer 1", "Gradient Fill 1"}},
    {"colormodes/4x4_8bit_rgba.psd", PsdErrorKind::kNone, "", "LL", {}},
    {"blend-modes/pass-through.psd", PsdErrorKind::kNone, "", "(L)(L)(L)", {}},
    {"blend-modes/group-divider-blend-mode.psd", PsdErrorKind::kNone, "merged image not read",
     "()", {"Folder1"}},
    {"blend-modes/dissolve.psd", PsdErrorKind::kNone, "(\"diss\") on 3 layers: kept", "LLL", {}},
    {"blend-modes/linear-dodge.psd", PsdErrorKind::kNone, "(\"lddg\") on 3 layers: kept", "LLL", {}},
    {"16bit5x5.psd", PsdErrorKind::kUnsupported, "16-bit channels are not supported", "", {}},
    {"colormodes/4x4_8bit_cmyk.psd", PsdErrorKind::kUnsupported, "CMYK documents are not supported",
     "", {}},
    {"colormodes/4x4_8bit_grayscale.psd", PsdErrorKind::kUnsupported,
     "greyscale documents are not supported", "", {}},
};

TEST(PsdTestData, EachFileReadsOrIsRefusedWithItsReason) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.file);
    PsdDocument doc;
    PsdReadResult result;
    bool ok = ReadPsdFile(DataFile(c.file), doc, result);
    // The return value and the error kind are checked separately, so a read that returns false
    // with kNone, or true with an error set, fails here.
    EXPECT_EQ(ok, c.error == PsdErrorKind::kNone);
    EXPECT_EQ(result.kind, c.error) << result.message;
    // A refused file has only its reason checked; the document it leaves behind is not looked at.
    if (!ok) {
      EXPECT_NE(result.message.find(c.message_part), std::string::npos) << result.message;
      continue;
    }
    // An empty message_part skips this check: it does not require that the file read without
    // warnings.
    if (*c.message_part) {
      // Said once for the file, not once per layer.
      size_t found = 0;
      // Each warning that contains the text adds 1, so the sum counts warnings and not occurrences
      // within one.
      for (const std::string& w : result.warnings) found += w.find(c.message_part) != std::string::npos;
      EXPECT_EQ(found, 1u) << c.message_part;
    }
    EXPECT_EQ(Shape(doc), c.shape);
    if (!c.names.empty()) {
      EXPECT_EQ(Names(doc), c.names);
    }
    ExpectConsistent(doc);
  }
}

// Photoshop's keys map onto the engine's codes, and keys of modes the
// engine lacks stay as they are; the files carry three layers each, all in
// the file's mode.
TEST(PsdTestData, BlendModeFilesMapTheirKeys) {
  const std::pair<const char*, SynthFourCC> kModes[] = {
      {"normal", SYNTH_FOURCC_NORM},      {"multiply", SYNTH_FOURCC_MUL},
      {"color-burn", SYNTH_FOURCC_BURN},  {"darken", SYNTH_FOURCC_DARK},
      {"difference", SYNTH_FOURCC_DIFF},  {"color-dodge", SYNTH_FOURCC_DODG},
      {"hard-light", SYNTH_FOURCC_HLIT},  {"lighten", SYNTH_FOURCC_LITE},
      {"overlay", SYNTH_FOURCC_OVER},     {"screen", SYNTH_FOURCC_SCRN},
      {"soft-light", SYNTH_FOURCC_SLIT},  {"dissolve", MakeSynthFourCC("diss")},
      {"linear-dodge", MakeSynthFourCC("lddg")},
  };
  for (const auto& [name, code] : kModes) {
    SCOPED_TRACE(name);
    PsdDocument doc;
    PsdReadResult result;
    ASSERT_TRUE(ReadPsdFile(DataFile(std::string("blend-modes/") + name + ".psd"), doc, result))
        << result.message;
    // Without this check a file that gave no records would pass the loop below without testing
    // anything.
    ASSERT_EQ(Shape(doc), "LLL");
    for (const PsdLayerRecord& rec : doc.records) {
      // Both codes are compared as text, so a mismatch prints readable keys instead of integers.
      EXPECT_EQ(FourCCText(rec.blend), FourCCText(code));
      EXPECT_EQ(rec.opacity, 128);
    }
    EXPECT_TRUE(doc.HasMergedImage());
  }
}

// A single opaque layer over the whole canvas is its own merged image: the
// layer channels and the composed picture decode to the same pixels.
TEST(PsdTestData, OpaqueSingleLayerMatchesTheMergedImage) {
  PsdDocument doc;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(DataFile("1layer.psd"), doc, result)) << result.message;
  ASSERT_EQ(doc.records.size(), 1u);
  const PsdLayerRecord& layer = doc.records[0];
  // The rectangle's order is top, left, bottom, right, so height comes before width. It must cover
  // the canvas exactly, or the planes compared below would differ in size.
  ASSERT_EQ(layer.rect, (PsdRect{0, 0, doc.height, doc.width}));
  EXPECT_EQ(layer.red, doc.merged_red);
  EXPECT_EQ(layer.green, doc.merged_green);
  EXPECT_EQ(layer.blue, doc.merged_blue);
  EXPECT_EQ(layer.alpha, doc.merged_alpha);
}

TEST(PsdTestData, GroupsKeepTheirNamesAndHiddenFlags) {
  PsdDocument doc;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(DataFile("hidden-groups.psd"), doc, result)) << result.message;
  // This fixes the indices used below: 0 is the bottom layer, 1 and 4 are the dividers, 2 and 5
  // the layers inside, 3 and 6 the group records.
  ASSERT_EQ(Shape(doc), "L(L)(L)");
  EXPECT_EQ(doc.records[3].name, "Group 1");
  EXPECT_TRUE(doc.records[3].hidden);
  EXPECT_EQ(doc.records[6].name, "Group 2");
  EXPECT_FALSE(doc.records[6].hidden);
}

TEST(PsdTestData, UserMasksKeepTheirOwnRectangleAndFlags) {
  PsdDocument doc;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(DataFile("mask.psd"), doc, result)) << result.message;
  const PsdLayerRecord& layer = doc.records[1];
  ASSERT_TRUE(layer.mask.has_value());
  // Top 10, left 23, bottom 67, right 94: a mask 71 wide and 57 high.
  EXPECT_EQ(layer.mask->rect, (PsdRect{10, 23, 67, 94}));
  EXPECT_FALSE(layer.mask->IsDisabled());
  // The mask holds both kept (255) and hidden (0) areas.
  const PsdBytes& m = layer.mask->plane.data;
  EXPECT_NE(std::find(m.begin(), m.end(), 255), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), 0), m.end());

  // The same doc and result are used again, so this also depends on the second read replacing the
  // records of the first.
  ASSERT_TRUE(ReadPsdFile(DataFile("mask-disabled.psd"), doc, result)) << result.message;
  ASSERT_TRUE(doc.records[1].mask.has_value());
  EXPECT_TRUE(doc.records[1].mask->IsDisabled());
}

TEST(PsdTestData, MergedImageCanBeLeftUnreadWhenLayersExist) {
  PsdDocument doc;
  PsdReadResult result;
  PsdReadOptions options;
  options.merged = PsdMergedImage::kWhenNoLayers;
  ASSERT_TRUE(ReadPsdFile(DataFile("2layers.psd"), doc, result, options));
  EXPECT_FALSE(doc.HasMergedImage());
  // With the same option still set, a file without layers must give its merged image, as it holds
  // no other picture.
  ASSERT_TRUE(ReadPsdFile(DataFile("0layers.psd"), doc, result, options));
  EXPECT_TRUE(doc.HasMergedImage());
  EXPECT_EQ(doc.merged_red.width, 1600);
  EXPECT_EQ(doc.merged_red.height, 1200);
}

}  // namespace
