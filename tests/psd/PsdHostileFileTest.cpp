// Damaged, hostile and unusual files: each is refused with a reason, or read
// without losing step; nothing crashes or allocates more than the file can
// describe.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PsdBlendKey.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"

using namespace psd;

namespace {

// Rectangles list top, left, bottom, right, the order in which MaskData stores them. The file
// helpers rely on this 4 by 4 size: a merged image channel takes 16 bytes, and the planes checked
// below are mostly 4 by 4.
const PsdRect kFull = {0, 0, 4, 4};

// Gives red, green and blue the same value and full alpha, so a plane read from the wrong record
// shows up as a different number. The name goes into the Pascal field only; a test that wants a
// Unicode name adds a block for it.
CraftRecord SolidRecord(const std::string& name, uint8_t value) {
  CraftRecord rec;
  rec.rect = kFull;
  rec.channels = SolidLayerChannels(kFull, value, value, value, 255);
  rec.pascal_name = name;
  return rec;
}

// The starting point of both case tables: one layer "L" of value 9. Cases change it in place, so
// records[0] exists whenever a case begins.
CraftFile OneLayerFile() {
  CraftFile f;
  f.records.push_back(SolidRecord("L", 9));
  return f;
}

// Most significant byte first, as PSD stores its integers: 0x7FFFFFFF becomes 7F FF FF FF.
std::vector<uint8_t> Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Makes `f` a picture without layers whose merged image has a fourth
// channel of 0 (red 7), with the alpha identifiers resource holding `ids`
// (big-endian bytes).
void SavedSelectionPicture(CraftFile& f, const std::vector<uint8_t>& ids) {
  // With no layers to read, the merged image is the picture itself and its errors and alpha
  // matter.
  f.layer_section = false;
  f.channels = 4;
  // Channels lie one after another, 16 bytes each, so filling the first 16 bytes sets red alone
  // and leaves green, blue and the fourth channel at 0.
  f.merged.assign(4 * 16, 0);
  for (int i = 0; i < 16; ++i) f.merged[i] = 7;
  f.image_resources = ImageResource(1053, ids);
}

// The rectangle takes 16 bytes and the colour and flags two more, so `length` must be at least 18
// or the resize cuts fields off. A length of 20 adds two zero bytes, 36 adds eighteen.
std::vector<uint8_t> MaskData(const PsdRect& rc, uint8_t default_color, uint8_t flags,
                              size_t length) {
  std::vector<uint8_t> d;
  for (int32_t v : {rc.top, rc.left, rc.bottom, rc.right}) {
    auto b = Be32(static_cast<uint32_t>(v));
    d.insert(d.end(), b.begin(), b.end());
  }
  d.push_back(default_color);
  d.push_back(flags);
  d.resize(length, 0);
  return d;
}

// `ok` has no initial value; ReadBytesAsPsd sets it from the read. The document and the result are
// kept even after a failure, so a test can look at the reason.
struct ReadOutcome {
  bool ok;
  PsdDocument doc;
  PsdReadResult result;
};

// Reads through an in-memory file, which keeps the many small files of
// these tests off the disk.
bool ReadFromMemory(const std::vector<uint8_t>& bytes, PsdDocument& doc, PsdReadResult& result,
                    const PsdReadOptions& options = {}) {
  int fd = memfd_create("psd", 0);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  // From here the stream owns the descriptor: the fclose below closes both, and the memory file
  // goes with them.
  FILE* fp = fdopen(fd, "w+b");
  // An empty vector may have a null data pointer, and the truncation test does pass a prefix of 0
  // bytes.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), fp);
  // A stream opened for both must be flushed or repositioned between writing and reading. The
  // position stays at the end of the data, so ReadPsdStream has to find the start itself.
  std::fflush(fp);
  bool ok = ReadPsdStream(fp, "memory", doc, result, options);
  std::fclose(fp);
  return ok;
}

// Wraps ReadFromMemory for tests that want everything in one value. Options matter only to the
// sink test; the other callers take the defaults.
ReadOutcome ReadBytesAsPsd(const std::vector<uint8_t>& bytes, const PsdReadOptions& options = {}) {
  ReadOutcome out;
  out.ok = ReadFromMemory(bytes, out.doc, out.result, options);
  return out;
}

// Keeps a copy of every record as it is handed over; refuses the record
// numbered `refuse` (counting from 0).
class KeepingSink : public PsdRecordSink {
 public:
  bool Begin(int32_t width, int32_t height) override {
    size = {width, height};
    return true;
  }
  bool Take(PsdLayerRecord& record) override {
    // The number of records taken so far is also the index of the one offered now. With refuse = 1
    // the first record is kept and the second refused, which leaves one in `taken`.
    if (static_cast<int>(taken.size()) == refuse) return false;
    // A copy is needed because the planes of a record may be reused for the next layer once this
    // call returns.
    taken.push_back(record);
    return true;
  }
  std::pair<int32_t, int32_t> size{0, 0};
  std::vector<PsdLayerRecord> taken;
  // No count equals -1, so by default no record is refused.
  int refuse = -1;
};

// A PackBits channel of `h` rows that each unpack to the one byte `value`,
// however wide the layer.
CraftChannel OneByteRows(int16_t id, int h, uint8_t value) {
  // The data opens with the two-byte compression code 1, PackBits. All row lengths come next, two
  // bytes each, and only then the packed rows, which is why there are two loops. Four rows make 2
  // + 8 + 8 = 18 bytes.
  CraftChannel ch{id, {0, 1}};
  for (int y = 0; y < h; ++y) ch.data.insert(ch.data.end(), {0, 2});
  // In PackBits a header byte of 0 means that one literal byte follows, so each packed row is two
  // bytes long, as its length {0, 2} says.
  for (int y = 0; y < h; ++y) ch.data.insert(ch.data.end(), {0, value});
  return ch;
}

// `spoil` changes a sound one-layer file in one respect, and the read must then fail with `kind`
// and a message that contains `message_part`. An empty part matches any message, for cases where
// only the kind is fixed.
struct RefusedCase {
  const char* what;
  std::function<void(CraftFile&)> spoil;
  PsdErrorKind kind;
  const char* message_part;
};

// The kinds draw a line the table keeps throughout: kUnsupported is for valid files with features
// the reader does not handle, such as CMYK or ZIP data, and kMalformed for values that make no
// sense, such as bit depth 7 or colour mode 42. A new case should be placed by the same rule.
TEST(PsdHostileFile, RefusedFilesSayWhy) {
  using K = PsdErrorKind;
  const RefusedCase kCases[] = {
      {"not a PSD", [](CraftFile& f) { f.signature = "8BPX"; }, K::kMalformed,
       "not a Photoshop document"},
      {"PSB", [](CraftFile& f) { f.version = 2; }, K::kUnsupported, "(PSB)"},
      {"unknown version", [](CraftFile& f) { f.version = 3; }, K::kMalformed, "file version 3"},
      {"16-bit", [](CraftFile& f) { f.depth = 16; }, K::kUnsupported, "16-bit channels"},
      {"32-bit", [](CraftFile& f) { f.depth = 32; }, K::kUnsupported, "32-bit channels"},
      {"bitmap depth", [](CraftFile& f) { f.depth = 1; }, K::kUnsupported, "1-bit channels"},
      {"odd depth", [](CraftFile& f) { f.depth = 7; }, K::kMalformed, "bit depth 7"},
      {"CMYK", [](CraftFile& f) { f.mode = 4; }, K::kUnsupported, "CMYK documents"},
      {"indexed", [](CraftFile& f) { f.mode = 2; }, K::kUnsupported, "indexed colour documents"},
      {"Lab", [](CraftFile& f) { f.mode = 9; }, K::kUnsupported, "Lab colour documents"},
      {"greyscale", [](CraftFile& f) { f.mode = 1; }, K::kUnsupported, "greyscale documents"},
      {"unknown mode", [](CraftFile& f) { f.mode = 42; }, K::kMalformed, "colour mode 42"},
      {"no channels", [](CraftFile& f) { f.channels = 0; }, K::kMalformed, "channel count 0"},
      {"too many channels", [](CraftFile& f) { f.channels = 57; }, K::kMalformed,
       "channel count 57"},
      {"zero width", [](CraftFile& f) { f.width = 0; }, K::kMalformed, "image size"},
      {"huge height", [](CraftFile& f) { f.height = 40000; }, K::kMalformed, "image size"},
      {"section past the end", [](CraftFile& f) { f.section_length = 0x7FFFFFFF; }, K::kMalformed,
       "runs past the end of the file"},
      {"more records than stored", [](CraftFile& f) { f.layer_count = 1000; }, K::kMalformed,
       ""},
      {"500 channels", [](CraftFile& f) { f.records[0].channels.resize(500, {0, {}}); },
       K::kMalformed, "500 channels"},
      {"channel length past the end",
       [](CraftFile& f) { f.records[0].channels[1].declared_length = 0xFFFFFFF0; }, K::kMalformed,
       "runs past"},
      {"bad blend signature", [](CraftFile& f) { f.records[0].blend_signature = "MIB8"; },
       K::kMalformed, "bad blend mode signature"},
      {"absurd rectangle", [](CraftFile& f) { f.records[0].rect = {0, 0, 1 << 30, 1 << 30}; },
       K::kMalformed, "out of range"},
      {"upside-down rectangle", [](CraftFile& f) { f.records[0].rect = {4, 0, 0, 4}; },
       K::kMalformed, "out of range"},
      {"huge layer, little raw data",
       [](CraftFile& f) { f.records[0].rect = {0, 0, 100000, 100000}; }, K::kMalformed,
       "shorter than the layer"},
      {"huge layer, little PackBits data",
       [](CraftFile& f) {
         // A layer 1,000,000 wide and 1000 high, so its plane would need 1,000,000,000 bytes,
         // while the channel built below is 4002 bytes long. The reader must compare the two
         // before it allocates.
         f.records[0].rect = {0, 0, 1000, 1000000};
         CraftChannel ch{-1, {0, 1}};
         for (int y = 0; y < 1000; ++y) ch.data.insert(ch.data.end(), {0, 2});
         // Header 0x81 repeats the next byte 128 times, the most one PackBits pair can give. Even
         // at that best rate a two-byte row describes 128 of its 1,000,000 pixels, so the size can
         // be ruled out from the packed length alone.
         for (int y = 0; y < 1000; ++y) ch.data.insert(ch.data.end(), {0x81, 0});
         f.records[0].channels = {ch};
       },
       K::kMalformed, "too short for the layer"},
      {"PackBits rows past the channel",
       [](CraftFile& f) { f.records[0].channels[0].data = {0, 1, 0xFF, 0xFF, 0, 1, 0, 1, 0, 1}; },
       K::kMalformed, "PackBits rows run past"},
      {"ZIP channel", [](CraftFile& f) { f.records[0].channels[2].data[1] = 2; },
       K::kUnsupported, "ZIP-compressed channel data"},
      {"ZIP with prediction", [](CraftFile& f) { f.records[0].channels[2].data[1] = 3; },
       K::kUnsupported, "ZIP-compressed channel data"},
      {"unknown compression", [](CraftFile& f) { f.records[0].channels[0].data[1] = 9; },
       K::kMalformed, "unknown channel compression 9"},
      {"mask data too short", [](CraftFile& f) { f.records[0].mask_data.assign(5, 0); },
       K::kMalformed, "too short"},
      {"groups nested too deep",
       [](CraftFile& f) {
         // Records are stored from the bottom up, so a group's divider comes before its contents
         // and its own record after them. Two hundred dividers with no group record between them
         // therefore open 200 levels, one inside the other.
         for (int i = 0; i < 200; ++i) {
           CraftRecord divider;
           // An empty rectangle gives the divider channels without pixels, so the records differ
           // from a layer only in their section block.
           divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
           divider.blocks = SectionBlock(3);
           f.records.push_back(divider);
         }
       },
       K::kMalformed, "nested deeper"},
      {"flat: ZIP merged image",
       [](CraftFile& f) {
         // Without the layer section the merged image is the only picture in the file, so damage
         // to it has to refuse the file. Under layers the same damage costs only a warning, as a
         // case in the second table shows.
         f.layer_section = false;
         f.merged_compression = 2;
       },
       K::kUnsupported, "ZIP-compressed merged image"},
      {"flat: unknown merged compression",
       [](CraftFile& f) {
         f.layer_section = false;
         f.merged_compression = 5;
       },
       K::kMalformed, "merged image compression 5"},
      {"flat: short merged image",
       [](CraftFile& f) {
         f.layer_section = false;
         // Three bytes stand where three channels of 16 bytes each are due.
         f.merged = {1, 2, 3};
       },
       K::kMalformed, "shorter than the image"},
      {"flat: PackBits merged rows past the end",
       [](CraftFile& f) {
         f.layer_section = false;
         f.merged_compression = 1;
         // Room for the row lengths alone: three channels of four rows at two bytes each, 24
         // bytes, with no packed data after them.
         f.merged.assign(3 * 4 * 2, 0);
         // The low byte of the first row length, which now claims 200 bytes that are not there.
         f.merged[1] = 200;
       },
       K::kMalformed, "runs past the end"},
  };
  for (const RefusedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so the damage of one does not carry over into the next. The checks
    // are EXPECTs, so one failing case does not hide those after it.
    CraftFile f = OneLayerFile();
    c.spoil(f);
    ReadOutcome out = ReadBytesAsPsd(f.Bytes());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.result.kind, c.kind) << out.result.message;
    EXPECT_FALSE(out.result.message.empty());
    EXPECT_NE(out.result.message.find(c.message_part), std::string::npos) << out.result.message;
  }
}

// The missing file must give both the kOpen kind and the system's error number, so that a caller
// can tell the user why.
TEST(PsdHostileFile, MissingFileAndFolderAreOpenFailures) {
  TempDir dir;
  PsdDocument doc;
  PsdReadResult result;
  EXPECT_FALSE(ReadPsdFile(dir.File("none.psd"), doc, result));
  EXPECT_EQ(result.kind, PsdErrorKind::kOpen);
  EXPECT_EQ(result.errno_value, ENOENT);
  // For a folder the test asks only for some error kind. On Linux a folder can be opened for
  // reading and the error may appear only at the first read, so kOpen is not required here.
  EXPECT_FALSE(ReadPsdFile(dir.path(), doc, result));
  EXPECT_NE(result.kind, PsdErrorKind::kNone);
}

// Channels this system does not use (a second mask, extra alpha channels)
// and a user mask with its own rectangle: read by their lengths, so the
// next record is still read in step.
TEST(PsdHostileFile, UnusedChannelsAndRealMaskDataKeepTheReaderInStep) {
  CraftFile f;
  CraftRecord rec = SolidRecord("first", 10);
  // Rows 1 to 2 and columns 1 to 3: three wide and two high, unlike the 4 by 4 layer.
  PsdRect mask_rect = {1, 1, 3, 4};
  // The long form of the mask data, 36 bytes. A reader that stepped over a fixed 20 would take the
  // 16 left over for the fields that follow and lose the record.
  rec.mask_data = MaskData(mask_rect, 255, 0, 36);
  // Channel -2, the user mask, has the size of the mask's rectangle and not of the layer. Sized by
  // the layer it would seem to lack 10 of its 16 bytes.
  rec.channels.push_back(SolidChannel(-2, 3, 2, 77));
  rec.channels.push_back(SolidChannel(-3, 4, 4, 1));
  rec.channels.push_back(SolidChannel(3, 4, 4, 2));
  f.records.push_back(rec);
  f.records.push_back(SolidRecord("second", 20));
  ReadOutcome out = ReadBytesAsPsd(f.Bytes());
  ASSERT_TRUE(out.ok) << out.result.message;
  ASSERT_EQ(out.doc.records.size(), 2u);
  const PsdLayerRecord& first = out.doc.records[0];
  EXPECT_EQ(first.blue, FilledPlane(4, 4, 10));  // channel 3 did not land in blue
  ASSERT_TRUE(first.mask.has_value());
  EXPECT_EQ(first.mask->rect, mask_rect);
  EXPECT_EQ(first.mask->default_color, 255);
  EXPECT_EQ(first.mask->plane, FilledPlane(3, 2, 77));
  // The two checks cover different lengths. Records are stored together ahead of the pixel data,
  // so the name is right only if the first record's mask data was stepped over exactly, and the
  // red plane only if its channel lengths were.
  EXPECT_EQ(out.doc.records[1].name, "second");
  EXPECT_EQ(out.doc.records[1].red, FilledPlane(4, 4, 20));
}

// `build` turns the one-layer file into an unusual but readable one, and `check` looks at the
// document and the warnings. The read itself must succeed before `check` runs.
struct LenientCase {
  const char* what;
  std::function<void(CraftFile&)> build;
  std::function<void(const PsdDocument&, const PsdReadResult&)> check;
};

TEST(PsdHostileFile, OtherWritersLayoutsAreRead) {
  // Writes the records from the bottom up as one letter each: L for a layer, ( for the divider
  // that begins a group, ) for the group's own record. A layer inside a group between two others
  // gives "L(L)L".
  auto shape = [](const PsdDocument& d) {
    std::string s;
    for (const PsdLayerRecord& r : d.records) {
      s += r.kind == PsdRecordKind::kLayer ? 'L' : r.kind == PsdRecordKind::kGroupBegin ? '(' : ')';
    }
    return s;
  };
  const LenientCase kCases[] = {
      {"mask data without a mask channel",
       [](CraftFile& f) {
         // The mask data is present but no channel -2 holds its pixels, so the layer must come out
         // without a mask. The layer added after it shows that the reader kept its place.
         f.records[0].mask_data = MaskData({0, 0, 2, 2}, 0, 0, 20);
         f.records.push_back(SolidRecord("next", 5));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_FALSE(d.records[0].mask.has_value());
         EXPECT_EQ(d.records[1].green, FilledPlane(4, 4, 5));
       }},
      {"mask channel without mask data",
       [](CraftFile& f) {
         // The reverse case: 16 bytes of mask pixels with no rectangle to put them in. They must
         // be stepped over, or the green plane of the next layer would start too early.
         f.records[0].channels.push_back(SolidChannel(-2, 4, 4, 1));
         f.records.push_back(SolidRecord("next", 5));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_FALSE(d.records[0].mask.has_value());
         EXPECT_EQ(d.records[1].green, FilledPlane(4, 4, 5));
       }},
      {"colour and mask but no transparency",
       [](CraftFile& f) {
         // The first channel made by SolidLayerChannels is the transparency. Without it the layer
         // has to count as opaque, and the mask's 128 must stay in the mask and not end up in the
         // alpha.
         f.records[0].channels.erase(f.records[0].channels.begin());
         f.records[0].mask_data = MaskData(kFull, 0, 0, 20);
         f.records[0].channels.push_back(SolidChannel(-2, 4, 4, 128));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         EXPECT_EQ(d.records[0].alpha, FilledPlane(4, 4, 255));
         EXPECT_EQ(d.records[0].mask->plane, FilledPlane(4, 4, 128));
       }},
      {"negative layer count",
       [](CraftFile& f) { f.layer_count = -1; },
       [&](const PsdDocument& d, const PsdReadResult&) { EXPECT_EQ(shape(d), "L"); }},
      {"unknown blend keys: kept, one warning for the file",
       [](CraftFile& f) {
         // Two different unknown keys on three layers, "hue " twice. The single warning has to
         // name each key once, in the order met, and count the layers: three, not two.
         f.records[0].blend_key = "hue ";
         f.records.push_back(SolidRecord("b", 1));
         f.records[1].blend_key = "lddg";
         f.records.push_back(SolidRecord("c", 2));
         f.records[2].blend_key = "hue ";
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         // An unknown key is kept as it stands, so it is not lost when the document is written
         // again.
         EXPECT_EQ(FourCCText(d.records[0].blend), "hue ");
         EXPECT_EQ(FourCCText(d.records[1].blend), "lddg");
         ASSERT_EQ(r.warnings.size(), 1u);
         EXPECT_NE(r.warnings[0].find("(\"hue \", \"lddg\") on 3 layers"), std::string::npos) << r.warnings[0];
       }},
      {"a group's pass-through is its own kind of normal",
       [](CraftFile& f) {
         CraftRecord divider;
         divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
         divider.blocks = SectionBlock(3);
         // The divider goes to the front and the group record to the end, so the layer "L" lies
         // inside the group and the group's own record has index 2.
         f.records.insert(f.records.begin(), divider);
         CraftRecord group = divider;
         group.blend_key = "pass";
         group.pascal_name = "G";
         group.blocks = SectionBlock(1);
         f.records.push_back(group);
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         // "pass" is read as normal and without a warning, which sets it apart from the unknown
         // keys in the case before.
         EXPECT_EQ(d.records[2].blend, SYNTH_FOURCC_NORM);
         EXPECT_TRUE(r.warnings.empty());
       }},
      {"this program's earlier keys",
       [](CraftFile& f) {
         // Four-letter keys as older files of this program hold them. They must map to the present
         // burn and dodge values and not be reported as unknown.
         f.records[0].blend_key = "burn";
         f.records.push_back(SolidRecord("b", 1));
         f.records[1].blend_key = "dodg";
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         EXPECT_EQ(d.records[0].blend, SYNTH_FOURCC_BURN);
         EXPECT_EQ(d.records[1].blend, SYNTH_FOURCC_DODG);
         EXPECT_TRUE(r.warnings.empty());
       }},
      {"no section blocks: flag-and-name groups, shape layers stay layers",
       [](CraftFile& f) {
         // Four of the five records carry these flags: this layer, the divider, the layer inside
         // and the group. The flags alone cannot decide, so the name and the lack of pixels have
         // to help.
         f.records[0].flags = 0x18;  // a shape layer below everything
         CraftRecord divider = SolidRecord("</Layer group>", 0);
         divider.rect = {};
         divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
         divider.flags = 0x18;
         f.records.push_back(divider);
         f.records.push_back(SolidRecord("inside", 1));
         f.records.back().flags = 0x18;  // with pixels: not the group's record
         // Copied from the divider, so it has the same flags and no pixels; the name is what tells
         // the end of the group from its start.
         CraftRecord group = divider;
         group.pascal_name = "G";
         f.records.push_back(group);
         f.records.push_back(SolidRecord("top", 2));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         EXPECT_EQ(shape(d), "L(L)L");
         EXPECT_EQ(d.records[3].name, "G");
         EXPECT_EQ(d.records[4].name, "top");
       }},
      {"section blocks decide; flagged adjustment layers do not close groups",
       [](CraftFile& f) {
         CraftRecord divider;
         divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
         divider.flags = 0x18;
         divider.pascal_name = "</Layer group>";
         divider.blocks = SectionBlock(3);
         f.records.push_back(divider);
         // The copy keeps the divider's flags and empty rectangle, so by flags alone this record
         // would pass for the end of a group. The file has section blocks, so those decide, and it
         // must stay a layer inside the group.
         CraftRecord adjustment = divider;
         adjustment.pascal_name = "Levels 1";
         adjustment.blocks = Block("levl", std::vector<uint8_t>(8, 0));
         f.records.push_back(adjustment);
         CraftRecord group = divider;
         group.pascal_name = "G";
         // Section type 2 is a closed group and type 1 an open one, hence the check that
         // group_open is false.
         group.blocks = SectionBlock(2);
         f.records.push_back(group);
         f.records.push_back(SolidRecord("top", 2));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         EXPECT_EQ(shape(d), "L(L)L");
         EXPECT_EQ(d.records[2].name, "Levels 1");
         EXPECT_FALSE(d.records[3].group_open);
       }},
      {"group record without divider is dropped, layers kept",
       [](CraftFile& f) {
         CraftRecord group;
         group.channels = SolidLayerChannels({}, 0, 0, 0, 0);
         group.pascal_name = "G";
         group.blocks = SectionBlock(1);
         // Placed below everything, the group record closes a group that no divider has opened. It
         // must be dropped with a warning, and its empty channels still read past, so that "top"
         // moves to index 1 with its own pixels.
         f.records.insert(f.records.begin(), group);
         f.records.push_back(SolidRecord("top", 2));
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         EXPECT_EQ(shape(d), "LL");
         EXPECT_EQ(d.records[1].red, FilledPlane(4, 4, 2));
         ASSERT_EQ(r.warnings.size(), 1u);
         EXPECT_NE(r.warnings[0].find("without a section divider"), std::string::npos);
       }},
      {"divider left open at the top",
       [](CraftFile& f) {
         CraftRecord divider;
         divider.channels = SolidLayerChannels({}, 0, 0, 0, 0);
         divider.blocks = SectionBlock(3);
         // Only the divider is there and the group's own record never comes. The divider is kept,
         // so code that walks the records cannot count on the brackets being paired.
         f.records.insert(f.records.begin(), divider);
       },
       [&](const PsdDocument& d, const PsdReadResult&) { EXPECT_EQ(shape(d), "(L"); }},
      {"Unicode name wins over the cp932 Pascal name",
       [](CraftFile& f) {
         f.records[0].pascal_name = "\x83\x8C\x83\x43\x83\x84";  // "レイヤ" in cp932
         // The last character lies outside the 16-bit range and is stored as two UTF-16 units, so
         // the check also covers joining such a pair into one UTF-8 character.
         f.records[0].blocks = UnicodeNameBlock(u"レイヤー😀");
         // Has the same Pascal bytes but no Unicode block, so here the cp932 name must be used.
         f.records.push_back(SolidRecord("\x83\x8C\x83\x43\x83\x84", 3));
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         EXPECT_EQ(d.records[0].name, "レイヤー😀");
         EXPECT_EQ(d.records[1].name, "レイヤ");
       }},
      // Writers that store no Unicode name (ImageMagick) put UTF-8 there;
      // most such names are valid cp932 as well, but other characters.
      {"Pascal names in UTF-8 and in cp932",
       [](CraftFile& f) {
         f.records[0].pascal_name = "レイヤー";
         // "café" has a single two-byte character at its end, so little speaks for UTF-8 there,
         // while the last name is cp932 and must not be taken for UTF-8. Both spellings of the
         // same word must give the same result.
         for (const char* name : {"背景", "café", "\x94\x77\x8C\x69" /* "背景" in cp932 */}) {
           f.records.push_back(SolidRecord(name, 3));
         }
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         ASSERT_EQ(d.records.size(), 4u);
         EXPECT_EQ(d.records[0].name, "レイヤー");
         EXPECT_EQ(d.records[1].name, "背景");
         EXPECT_EQ(d.records[2].name, "café");
         EXPECT_EQ(d.records[3].name, "背景");
       }},
      {"Unicode name with a count past its block",
       [](CraftFile& f) {
         // The count claims 2,147,483,647 characters while the block has room for two. Doubled to
         // get bytes, it no longer fits a signed 32-bit number, so the check must not overflow.
         // The Pascal name "L" is used in its place.
         std::vector<uint8_t> data = Be32(0x7FFFFFFF);
         data.resize(8, 0);
         f.records[0].blocks = Block("luni", data);
       },
       [&](const PsdDocument& d, const PsdReadResult&) { EXPECT_EQ(d.records[0].name, "L"); }},
      {"block running past the record",
       [](CraftFile& f) {
         f.records[0].blocks = Block("luni", {});
         // A block starts with a four-byte signature, a four-byte key and a four-byte length.
         // Index 11 is the low byte of that length, which now claims 200 bytes where there are
         // none.
         f.records[0].blocks[11] = 200;
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         EXPECT_EQ(d.records[0].name, "L");
         EXPECT_EQ(r.warnings.size(), 1u);
       }},
      {"a huge layer without pixel channels",
       [](CraftFile& f) {
         // A plane of this size would take 900,000,000 bytes. No channel is there whose length
         // could contradict the rectangle, so the checks on short data do not catch it.
         f.records[0].rect = {0, 0, 30000, 30000};
         f.records[0].channels.clear();
         f.records.push_back(SolidRecord("next", 5));
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         // Read empty, with nothing allocated for it: no data in the file stands for its pixels.
         ASSERT_EQ(d.records.size(), 2u);
         EXPECT_TRUE(d.records[0].rect.IsEmpty());
         for (const PsdPlane* p : {&d.records[0].red, &d.records[0].green, &d.records[0].blue, &d.records[0].alpha})
           EXPECT_TRUE(p->data.empty());
         ASSERT_EQ(r.warnings.size(), 1u);
         EXPECT_NE(r.warnings[0].find("without pixel channels"), std::string::npos);
         EXPECT_EQ(d.records[1].green, FilledPlane(4, 4, 5));
       }},
      {"damaged merged image under layers",
       [](CraftFile& f) { f.merged = {1, 2, 3}; },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         EXPECT_EQ(shape(d), "L");
         EXPECT_FALSE(d.HasMergedImage());
         EXPECT_EQ(r.warnings.size(), 1u);
       }},
      {"merged image with extra alpha channels",
       [](CraftFile& f) {
         // Six channels of 16 bytes: colour in bytes 0 to 47, transparency in 48 to 63 and two
         // extra channels in 64 to 95. The value 5 must not turn up in any plane.
         f.channels = 6;
         f.merged.assign(6 * 16, 0);
         for (int i = 48; i < 64; ++i) f.merged[i] = 99;  // transparency
         for (int i = 64; i < 96; ++i) f.merged[i] = 5;   // extra channels
       },
       [&](const PsdDocument& d, const PsdReadResult&) {
         EXPECT_EQ(d.merged_alpha, FilledPlane(4, 4, 99));
         EXPECT_EQ(d.merged_blue, FilledPlane(4, 4, 0));
       }},
      // Photoshop's fill fades a layer's pixels as its opacity does.
      {"a layer's fill beside its opacity",
       [](CraftFile& f) {
         // The fill is the first byte of the block. It scales the opacity: 200 * 128 / 255 is
         // 100.4, read as 100.
         f.records[0].opacity = 200;
         f.records[0].blocks = Block("iOpa", {128, 0, 0, 0});
       },
       [&](const PsdDocument& d, const PsdReadResult&) { EXPECT_EQ(d.records[0].opacity, 100); }},
      // A flattened picture with a saved selection: the alpha identifiers
      // name the fourth channel a channel of the user's (not 0, which is
      // the transparency's), so the picture is opaque.
      {"merged image with a saved selection",
       [](CraftFile& f) { SavedSelectionPicture(f, {0, 0, 0, 6}); },
       [&](const PsdDocument& d, const PsdReadResult&) {
         // The fourth channel is all 0, so taking it for transparency would make the whole picture
         // invisible. Reading 255 shows that it was left out.
         EXPECT_EQ(d.merged_alpha, FilledPlane(4, 4, 255));
         EXPECT_EQ(d.merged_red, FilledPlane(4, 4, 7));
       }},
      {"merged image whose identifiers name its transparency",
       [](CraftFile& f) { SavedSelectionPicture(f, {0, 0, 0, 0, 0, 0, 0, 6}); },
       [&](const PsdDocument& d, const PsdReadResult&) { EXPECT_EQ(d.merged_alpha, FilledPlane(4, 4, 0)); }},
      {"merged image with a damaged resource before the identifiers",
       [](CraftFile& f) {
         SavedSelectionPicture(f, {0, 0, 0, 6});
         // Index 11 is the low byte of the size: a signature of four bytes, an id of two and an
         // empty name of two come before the size's four. The identifiers are then not found, and
         // the fourth channel counts as transparency again, without a warning.
         f.image_resources[11] = 0xFF;  // the first resource's size runs past the section
       },
       [&](const PsdDocument& d, const PsdReadResult& r) {
         EXPECT_EQ(d.merged_alpha, FilledPlane(4, 4, 0));
         EXPECT_TRUE(r.warnings.empty());
       }},
  };
  for (const LenientCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CraftFile f = OneLayerFile();
    c.build(f);
    ReadOutcome out = ReadBytesAsPsd(f.Bytes());
    // A failed read ends the whole test, since `check` indexes records that may not exist. An
    // ASSERT inside a `check` only leaves that function, and the cases after it still run.
    ASSERT_TRUE(out.ok) << out.result.message;
    c.check(out.doc, out.result);
  }
}

// Rows the packed data does not fill end in 0, also when a layer's planes
// reuse the storage of the layer before (reading with a sink), which held
// other pixels; the sink sees each layer whole and the document keeps the
// records without their colour planes.
TEST(PsdHostileFile, ShortRowsEndInZeroAlsoInReusedStorage) {
  CraftFile f;
  f.width = 8;
  f.height = 4;
  CraftRecord full;
  full.rect = {0, 0, 4, 8};
  full.pascal_name = "full";
  // Copied before any channel is added, so the two records share the rectangle but not the pixels.
  CraftRecord short_rows = full;
  short_rows.pascal_name = "short";
  for (int16_t id : {-1, 0, 1, 2}) {
    full.channels.push_back(SolidChannel(id, 8, 4, 200));
    short_rows.channels.push_back(OneByteRows(id, 4, 7));
  }
  // The order matters: the layer full of 200 comes first, so storage reused for the second holds
  // 200 wherever its short rows write nothing. Swapped, the test could not see old pixels.
  f.records = {full, short_rows};
  const std::vector<uint8_t> bytes = f.Bytes();
  PsdBytes want;
  // One unpacked byte and seven zeros for each of the four rows of eight.
  for (int y = 0; y < 4; ++y) want.insert(want.end(), {7, 0, 0, 0, 0, 0, 0, 0});

  ReadOutcome plain = ReadBytesAsPsd(bytes);
  ASSERT_TRUE(plain.ok) << plain.result.message;
  ASSERT_EQ(plain.doc.records.size(), 2u);
  KeepingSink sink;
  PsdReadOptions options;
  options.sink = &sink;
  ReadOutcome streamed = ReadBytesAsPsd(bytes, options);
  ASSERT_TRUE(streamed.ok) << streamed.result.message;
  EXPECT_EQ(sink.size, std::make_pair(8, 4));
  ASSERT_EQ(sink.taken.size(), 2u);
  // The same expectation is put to both ways of reading, since only the one with a sink reuses
  // storage.
  for (const PsdLayerRecord* rec : {&plain.doc.records[1], &sink.taken[1]}) {
    SCOPED_TRACE(rec == &sink.taken[1] ? "through the sink" : "without a sink");
    for (const PsdPlane* p : {&rec->red, &rec->green, &rec->blue, &rec->alpha}) {
      EXPECT_EQ(p->width, 8);
      EXPECT_EQ(p->height, 4);
      EXPECT_EQ(p->data, want);
    }
  }
  // Compared after the second layer was read, so this also shows that the sink's copy did not
  // change when the storage was filled again.
  EXPECT_EQ(sink.taken[0], plain.doc.records[0]);
  ASSERT_EQ(streamed.doc.records.size(), 2u);
  EXPECT_EQ(streamed.doc.records[1].name, "short");
  EXPECT_EQ(streamed.doc.records[1].rect, full.rect);
  EXPECT_TRUE(streamed.doc.records[1].red.data.empty());
  EXPECT_TRUE(streamed.doc.records[1].alpha.data.empty());

  // A sink that refuses a record stops the read.
  KeepingSink refusing;
  // Record 1 is "short", and the message of the stopped read has to name the record that was
  // refused.
  refusing.refuse = 1;
  options.sink = &refusing;
  ReadOutcome stopped = ReadBytesAsPsd(bytes, options);
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(refusing.taken.size(), 1u);
  EXPECT_NE(stopped.result.message.find("short"), std::string::npos) << stopped.result.message;
}

// Every prefix of a real file: refused with a reason or read, never a crash.
TEST(PsdHostileFile, EveryTruncationIsHandled) {
  TempDir dir;
  ASSERT_TRUE(WritePsdFile(dir.File("whole.psd"), SampleDocument(), nullptr));
  std::vector<uint8_t> whole = ReadAllBytes(dir.File("whole.psd"));
  size_t refused = 0;
  // Each length up to 2048 bytes is tried, starting with the empty file, and then one in 13 to
  // keep the test quick. The full length is not among them.
  for (size_t n = 0; n < whole.size(); n += (n < 2048 ? 1 : 13)) {
    PsdDocument doc;
    PsdReadResult result;
    if (!ReadFromMemory(std::vector<uint8_t>(whole.begin(), whole.begin() + n), doc, result)) {
      ++refused;
      // A cut only removes bytes, so it must be reported as damage and not as an unsupported
      // feature.
      EXPECT_EQ(result.kind, PsdErrorKind::kMalformed) << n;
      EXPECT_FALSE(result.message.empty()) << n;
    }
  }
  // Some prefixes may be read, as a cut merged image under layers gives only a warning. This makes
  // sure that the checks inside the loop ran at all.
  EXPECT_GT(refused, 0u);
}

// Random byte damage over the records and channel data.
TEST(PsdHostileFile, RandomDamageIsHandled) {
  TempDir dir;
  ASSERT_TRUE(WritePsdFile(dir.File("whole.psd"), SampleDocument(), nullptr));
  std::vector<uint8_t> whole = ReadAllBytes(dir.File("whole.psd"));
  // A fixed start makes the damage the same in each run, so a failing round can be repeated.
  uint32_t x = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = whole;
    for (int k = 0; k < 4; ++k) {
      // Unsigned arithmetic wraps at 32 bits, which this generator needs; with a signed type the
      // overflow would be undefined.
      x = x * 1664525u + 1013904223u;
      // The 26 bytes of the file header stay whole, as damage there would mostly end the read at
      // once. The offset falls between 26 and 3025, or before the end of a shorter file. It drops
      // the low eight bits of `x`, which supply the new byte.
      size_t at = 26 + (x >> 8) % std::min<size_t>(bytes.size() - 26, 3000);
      bytes[at] = static_cast<uint8_t>(x);
    }
    PsdDocument doc;
    PsdReadResult result;
    // Both outcomes are allowed, since a changed pixel leaves the file readable. The kind is not
    // checked either: a changed compression code can turn damage into an unsupported feature.
    if (!ReadFromMemory(bytes, doc, result)) {
      EXPECT_FALSE(result.message.empty());
    }
  }
}

}  // namespace
