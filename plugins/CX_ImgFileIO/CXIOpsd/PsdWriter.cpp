/*
 * Writes a PsdDocument as an 8-bit RGB Photoshop file, version 1, with layers, groups, masks and a
 * merged image. The document's shape and then the size of its layer section are checked before an
 * output file is opened. The bytes go out front to back; a length not known yet is written as a
 * placeholder and patched once its data stands. Records are therefore written in two passes, first
 * their headers and then their channel data, and both must keep the same order of records and
 * channels. Writing the same section through a writer without a file measures it.
 */
#include "PsdWriter.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "PsdBlendKey.h"
#include "PsdByteWriter.h"
#include "PsdLayerName.h"
#include "PsdRle.h"
#include "canvex/CXAtomicFile.h"

namespace psd {

namespace {

constexpr char kDividerName[] = "</Layer group>";
// The record count is stored negated in a signed 16-bit field, so 32767 is the most that
// WriteLayerSection can write without wrapping.
constexpr int kMaxRecords = 32767;

// The sides must not be negative, since the casts would turn them into huge sizes; CheckDocument
// tests the ranges first. With 0 x 0 only an empty plane of that size fits.
bool PlaneFits(const PsdPlane& p, int64_t w, int64_t h) {
  return p.width == w && p.height == h &&
         p.data.size() == static_cast<size_t>(w) * static_cast<size_t>(h);
}

// Four packed channels of `h` rows whose row tables add up to their bytes.
bool PackedFits(const std::vector<PsdPackedChannel>& channels, int64_t h) {
  // Records hold these as alpha, red, green, blue, the merged image as red, green, blue, alpha.
  // The rows are not unpacked here, so their width is up to whoever packed them.
  if (channels.size() != 4) return false;
  for (const PsdPackedChannel& c : channels) {
    if (static_cast<int64_t>(c.row_lengths.size()) != h) return false;
    uint64_t sum = 0;
    for (uint16_t n : c.row_lengths) sum += n;
    if (sum != c.bytes.size()) return false;
  }
  return true;
}

// Packed channels and plain planes exclude each other; a record holding both would leave open
// which of them is its picture.
bool NoPlanes(const PsdLayerRecord& rec) {
  return rec.red.data.empty() && rec.green.data.empty() && rec.blue.data.empty() && rec.alpha.data.empty();
}

// Empty when the document can be written; otherwise what is wrong with it.
std::string CheckDocument(const PsdDocument& doc) {
  if (doc.width <= 0 || doc.height <= 0 || doc.width > kMaxCanvasSide ||
      doc.height > kMaxCanvasSide) {
    return "image size " + std::to_string(doc.width) + " x " + std::to_string(doc.height) +
           " cannot be stored (1 to " + std::to_string(kMaxCanvasSide) + " pixels per side)";
  }
  if (doc.records.size() > kMaxRecords) return "too many layers and groups";
  // Open groups at this point in file order. Begin, layer, end gives 1, 1, 0; an end in first
  // place gives -1 and is refused at once, even if a later begin would bring the sum back to 0.
  int depth = 0;
  for (size_t i = 0; i < doc.records.size(); ++i) {
    const PsdLayerRecord& rec = doc.records[i];
    std::string what = "record " + std::to_string(i);
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      ++depth;
    } else if (rec.kind == PsdRecordKind::kGroupEnd) {
      if (--depth < 0) return what + ": group closed without being opened";
    }
    // A mask on a kGroupBegin record is not checked because WritesMask leaves it out. An empty
    // mask rectangle passes without a plane, and then only the mask's header fields are stored.
    if (rec.kind != PsdRecordKind::kGroupBegin && rec.mask &&
        (rec.mask->rect.Width() < 0 || rec.mask->rect.Height() < 0 ||
         rec.mask->rect.Width() > kMaxCanvasSide || rec.mask->rect.Height() > kMaxCanvasSide)) {
      return what + ": mask rectangle out of range";
    }
    if (rec.kind != PsdRecordKind::kGroupBegin && rec.mask && !rec.mask->rect.IsEmpty() &&
        !PlaneFits(rec.mask->plane, rec.mask->rect.Width(), rec.mask->rect.Height())) {
      return what + ": mask plane does not match the mask rectangle";
    }
    if (rec.kind == PsdRecordKind::kLayer) {
      // The row counts are 16 bits wide: Photoshop's side limit keeps a
      // packed row within them.
      if (rec.rect.Width() < 0 || rec.rect.Height() < 0 || rec.rect.Width() > kMaxCanvasSide ||
          rec.rect.Height() > kMaxCanvasSide) {
        return what + ": layer rectangle out of range (at most " +
               std::to_string(kMaxCanvasSide) + " pixels per side)";
      }
      // Both sides become 0 when either is, so a rectangle 0 wide and 5 high counts as having no
      // rows at all.
      int64_t w = rec.rect.IsEmpty() ? 0 : rec.rect.Width();
      int64_t h = rec.rect.IsEmpty() ? 0 : rec.rect.Height();
      const bool planes = PlaneFits(rec.red, w, h) && PlaneFits(rec.green, w, h) &&
                          PlaneFits(rec.blue, w, h) && PlaneFits(rec.alpha, w, h);
      // Either four plain planes or four packed channels must match, not a mix. With an empty
      // rectangle the planes are not compared, since WriteRecordChannels does not read them then.
      if (w > 0 && !(rec.packed.empty() ? planes : PackedFits(rec.packed, h) && NoPlanes(rec))) {
        return what + ": planes do not match the rectangle";
      }
      if (w == 0 && !rec.packed.empty()) return what + ": packed channels without a rectangle";
    }
  }
  if (depth != 0) return "a group is not closed";
  const PsdPlane* merged[] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue,
                              &doc.merged_alpha};
  // Each merged plane may be missing by itself; WriteMergedImage stores zeros for it.
  for (const PsdPlane* p : merged) {
    if (!p->data.empty() && !PlaneFits(*p, doc.width, doc.height)) {
      return "merged image does not match the image size";
    }
  }
  if (!doc.merged_packed.empty() &&
      (!PackedFits(doc.merged_packed, doc.height) || !std::all_of(std::begin(merged), std::end(merged), [](const PsdPlane* p) {
         return p->data.empty();
       }))) {
    return "merged image does not match the image size";
  }
  return {};
}

struct ChannelSlot {
  int16_t id;
  uint64_t length_pos;  // where the record's length field for it stands
};

// The channels of one record in the order its header lists them. A reader pairs data with channels
// by that order alone, so WriteRecordChannels walks this list instead of making its own.
struct RecordSlots {
  std::vector<ChannelSlot> channels;
};

// Layers and groups (on their own record) may carry a user mask.
bool WritesMask(const PsdLayerRecord& rec) {
  return rec.kind != PsdRecordKind::kGroupBegin && rec.mask.has_value();
}

void WriteRect(PsdByteWriter& w, const PsdRect& rc) {
  w.I32(rc.top);
  w.I32(rc.left);
  w.I32(rc.bottom);
  w.I32(rc.right);
}

// The length counts `data` as it stands and no padding is added, so callers pass blocks already
// padded: "luni" to a multiple of 4, "lsct" with 4 or 12 bytes.
void WriteBlock(PsdByteWriter& w, const char key[5], const std::vector<uint8_t>& data) {
  w.Write("8BIM", 4);
  w.Write(key, 4);
  w.U32(static_cast<uint32_t>(data.size()));
  w.Write(data.data(), data.size());
}

// Highest byte first, as the format stores every number: 3 becomes 0, 0, 0, 3.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Writes everything of a record but its channel data. In file order a group starts with a
// nameless-looking divider (kGroupBegin) and ends with the record that carries its name, opacity,
// blend mode and mask (kGroupEnd).
RecordSlots WriteRecord(PsdByteWriter& w, const PsdLayerRecord& rec) {
  RecordSlots slots;
  bool is_layer = rec.kind == PsdRecordKind::kLayer;
  WriteRect(w, is_layer ? rec.rect : PsdRect{});
  bool mask = WritesMask(rec);
  // Transparency, red, green, blue, then the user mask (-2). Groups list the four as well, though
  // they have no pixels.
  std::vector<int16_t> ids = {-1, 0, 1, 2};
  if (mask) ids.push_back(-2);
  w.U16(static_cast<uint16_t>(ids.size()));
  for (int16_t id : ids) {
    w.I16(id);
    slots.channels.push_back({id, w.Position()});
    // 2 is the length of a channel that holds only its compression word. It stays for channels
    // without rows; WriteRecordChannels patches the others.
    w.U32(2);
  }
  w.Write("8BIM", 4);
  uint8_t key[4];
  KeyBytesFromFourCC(FileKeyFromBlendCode(rec.blend), key);
  w.Write(key, 4);
  w.U8(rec.kind == PsdRecordKind::kGroupBegin ? 0 : rec.opacity);
  w.U8(is_layer && rec.clipping ? 1 : 0);
  uint8_t flags = is_layer ? 0x08 : 0x18;
  if (is_layer && rec.transparency_protected) flags |= 0x01;
  if (rec.hidden) flags |= 0x02;
  w.U8(flags);
  w.U8(0);

  uint64_t extra_pos = w.Position();
  w.U32(0);
  // 20 is the size of what follows: 16 bytes of rectangle, default colour, flags and 2 of padding.
  if (mask) {
    w.U32(20);
    WriteRect(w, rec.mask->rect);
    w.U8(rec.mask->default_color);
    w.U8(rec.mask->flags & 0x03);
    w.Zeros(2);
  } else {
    w.U32(0);
  }
  w.U32(0);  // blending ranges

  std::string name = rec.kind == PsdRecordKind::kGroupBegin ? kDividerName : rec.name;
  std::string pascal = PascalBytesFromName(name);
  w.U8(static_cast<uint8_t>(pascal.size()));
  w.Write(pascal.data(), pascal.size());
  // The length byte and the name together fill a multiple of 4. A name of 5 bytes takes 6, so 2
  // zeros follow; one of 3 takes 4, and the outer remainder turns the padding of 4 into 0.
  w.Zeros((4 - (pascal.size() + 1) % 4) % 4);

  // The full name, which readers prefer to the Pascal one. The count is in UTF-16 units, so a
  // character outside the basic plane counts as two.
  std::u16string units = Utf16FromUtf8(name);
  std::vector<uint8_t> luni;
  PutU32(luni, static_cast<uint32_t>(units.size()));
  for (char16_t u : units) {
    luni.push_back(static_cast<uint8_t>(u >> 8));
    luni.push_back(static_cast<uint8_t>(u));
  }
  // An odd number of units leaves the block 2 bytes short of a multiple of 4: 3 units take 4 + 6 =
  // 10 bytes, padded to 12. The count before them stays 3.
  if (units.size() % 2) luni.insert(luni.end(), 2, 0);
  WriteBlock(w, "luni", luni);

  if (!is_layer) {
    std::vector<uint8_t> lsct;
    // Type 3 is the divider, 1 an open group and 2 a closed one. The group's own record repeats
    // its blend key here.
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      PutU32(lsct, 3);
    } else {
      PutU32(lsct, rec.group_open ? 1 : 2);
      lsct.insert(lsct.end(), {'8', 'B', 'I', 'M'});
      lsct.insert(lsct.end(), key, key + 4);
    }
    WriteBlock(w, "lsct", lsct);
  }
  // The length leaves out its own 4 bytes.
  w.PatchU32(extra_pos, static_cast<uint32_t>(w.Position() - extra_pos - 4));
  return slots;
}

void WriteRowTable(PsdByteWriter& w, const std::vector<uint16_t>& rows) {
  std::vector<uint8_t> table(2 * rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    table[2 * i] = static_cast<uint8_t>(rows[i] >> 8);
    table[2 * i + 1] = static_cast<uint8_t>(rows[i]);
  }
  w.Write(table.data(), table.size());
}

// One PackBits channel: compression word, row table, rows. Returns its length.
uint64_t WritePackedChannel(PsdByteWriter& w, const PsdPackedChannel& channel) {
  w.U16(1);
  WriteRowTable(w, channel.row_lengths);
  w.Write(channel.bytes.data(), channel.bytes.size());
  // Must equal the bytes just written, as it becomes the channel's length field: 3 rows packed
  // into 10 bytes each give 2 + 6 + 30 = 38.
  return 2 + 2 * channel.row_lengths.size() + channel.bytes.size();
}

void WriteRecordChannels(PsdByteWriter& w, const PsdLayerRecord& rec, const RecordSlots& slots,
                         PsdPackedChannel& scratch) {
  bool pixels = rec.kind == PsdRecordKind::kLayer && !rec.rect.IsEmpty();
  for (const ChannelSlot& slot : slots.channels) {
    // A slot with id -2 exists only where WriteRecord found a mask, so rec.mask is set here.
    bool has_data = slot.id == -2 ? !rec.mask->rect.IsEmpty() : pixels;
    if (!has_data) {
      w.U16(0);  // raw, no rows
      continue;
    }
    // Packed in the file's order: alpha (-1), red, green, blue.
    if (slot.id != -2 && !rec.packed.empty()) {
      // The ids -1 to 2 map to the indexes 0 to 3. The mask is not among the packed channels and
      // goes on to be packed from its plane below.
      const uint64_t length = WritePackedChannel(w, rec.packed[static_cast<size_t>(slot.id + 1)]);
      w.PatchU32(slot.length_pos, static_cast<uint32_t>(length));
      continue;
    }
    const PsdPlane* plane = nullptr;
    switch (slot.id) {
      case -1: plane = &rec.alpha; break;
      case 0: plane = &rec.red; break;
      case 1: plane = &rec.green; break;
      case 2: plane = &rec.blue; break;
      case -2: plane = &rec.mask->plane; break;
      default: break;
    }
    // PackRows appends, so rows left from the channel before would end up in this one.
    scratch.Clear();
    PackRows(plane->data.data(), static_cast<size_t>(plane->width), plane->width, plane->height, scratch);
    const uint64_t length = WritePackedChannel(w, scratch);
    w.PatchU32(slot.length_pos, static_cast<uint32_t>(length));
  }
}

// Writes the layer section; returns its length (after its length field).
uint64_t WriteLayerSection(PsdByteWriter& w, const PsdDocument& doc) {
  // Without records the section is just its length field of 0, with no record count.
  if (doc.records.empty()) {
    w.U32(0);
    return 0;
  }
  uint64_t section_pos = w.Position();
  w.U32(0);
  uint64_t info_pos = w.Position();
  w.U32(0);
  // Negative: the merged image's fourth channel is its transparency.
  w.I16(static_cast<int16_t>(-static_cast<int>(doc.records.size())));
  std::vector<RecordSlots> slots;
  slots.reserve(doc.records.size());
  // All headers must come before the first channel data, which is why the slots of every record
  // are kept until the second pass.
  for (const PsdLayerRecord& rec : doc.records) slots.push_back(WriteRecord(w, rec));
  PsdPackedChannel scratch;
  for (size_t i = 0; i < doc.records.size(); ++i) WriteRecordChannels(w, doc.records[i], slots[i], scratch);
  // The layer info must have an even length, and the padding byte counts in it: 101 bytes become
  // 102.
  if ((w.Position() - info_pos - 4) % 2) w.U8(0);
  const uint64_t info_length = w.Position() - info_pos - 4;
  w.U32(0);  // no global layer mask information
  const uint64_t section_length = w.Position() - section_pos - 4;
  // Checked before anything was written (WritePsdFile); never cut a length.
  if (section_length > 0xFFFFFFFFu) throw PsdWriteError("layer section beyond 4 GiB");
  // The info length is 8 less than the section length, so the check above covers both casts and
  // those of the channel lengths within.
  w.PatchU32(info_pos, static_cast<uint32_t>(info_length));
  w.PatchU32(section_pos, static_cast<uint32_t>(section_length));
  return section_length;
}

// More than the layer section can take: fixed parts of a record with the
// longest name, and every channel with rows packed as badly as PackBits can.
uint64_t LayerSectionBound(const PsdDocument& doc) {
  auto channel = [](int64_t w, int64_t h) -> uint64_t {
    // Per row: 2 bytes in the row table and the packed worst case, rounded up. A row 300 wide
    // gives 2 + 300 + 2 + 2 = 306.
    return 2 + static_cast<uint64_t>(h) * (2 + w + w / 128 + 2);
  };
  uint64_t total = 16;
  for (const PsdLayerRecord& rec : doc.records) {
    // 512 covers the fixed fields and the Pascal name; the Unicode name takes at most 2 bytes for
    // each UTF-8 byte.
    total += 512 + 4 * rec.name.size();
    if (rec.kind == PsdRecordKind::kLayer && !rec.rect.IsEmpty()) {
      total += 4 * channel(rec.rect.Width(), rec.rect.Height());
    }
    if (rec.mask && !rec.mask->rect.IsEmpty()) {
      total += channel(rec.mask->rect.Width(), rec.mask->rect.Height());
    }
  }
  return total;
}

// Empty when the layer section fits `limit`; otherwise why not. The exact
// length comes from packing every channel without writing, which only a
// document near the limit needs.
std::string CheckSectionLength(const PsdDocument& doc, uint64_t limit) {
  // The estimate is never too small, so a document within it needs no packing here. Beyond it the
  // real length decides, at the price of packing the layers twice.
  if (LayerSectionBound(doc) <= limit) return {};
  PsdByteWriter counter;
  const uint64_t length = WriteLayerSection(counter, doc);
  if (length <= limit) return {};
  return "the layers and masks take " + std::to_string(length) + " bytes, more than the " +
         std::to_string(limit) + " a Photoshop document (PSD) can hold; merge or remove layers";
}

uint8_t MatteWithWhite(uint8_t v, uint8_t a) {
  // The formula would turn fully transparent pixels white and lose their colour.
  if (a == 255 || a == 0) return v;  // fully transparent colour stays as it is
  double blend = a / 255.0;
  // Rounds to the nearest value: colour 100 at alpha 128 gives 50.2 + 127 = 177.2, stored as 177.
  return static_cast<uint8_t>(std::floor(v * blend + 255 * (1 - blend) + 0.5));
}

// MatteWithWhite of every colour (low byte) and alpha (high byte).
const std::array<uint8_t, 65536>& MatteTable() {
  // Filled on first use and shared afterwards; the language makes this initialization safe between
  // threads.
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (int a = 0; a < 256; ++a) {
      // The index is alpha * 256 + colour, so colour 100 at alpha 128 stands at 32868.
      // PackMergedRows must index the same way.
      for (int v = 0; v < 256; ++v) t[a << 8 | v] = MatteWithWhite(static_cast<uint8_t>(v), static_cast<uint8_t>(a));
    }
    return t;
  }();
  return table;
}

void WriteMergedImage(PsdByteWriter& w, const PsdDocument& doc) {
  std::vector<PsdPackedChannel> packed;
  const std::vector<PsdPackedChannel>* channels = &doc.merged_packed;
  if (doc.merged_packed.empty()) {
    // Planes the document lacks are stored as 0.
    PsdPlane blank;
    // Allocates the zero plane only when one is missing and shares it among the missing ones. It
    // stands outside the lambda because PackMergedRows still reads it.
    auto rows = [&](const PsdPlane& p) {
      if (!p.data.empty()) return p.data.data();
      if (blank.data.empty()) blank.Reset(doc.width, doc.height, 0);
      return static_cast<const uint8_t*>(blank.data.data());
    };
    const bool has_alpha = !doc.merged_alpha.data.empty();
    // Colours are blended with white only if there are records, whose negative count declares the
    // fourth channel transparency, and an alpha plane to blend by.
    PackMergedRows(rows(doc.merged_red), rows(doc.merged_green), rows(doc.merged_blue), rows(doc.merged_alpha),
                   static_cast<size_t>(doc.width), doc.width, doc.height, !doc.records.empty() && has_alpha, packed);
    channels = &packed;
  }
  // One row table for the four channels, then their rows.
  w.U16(1);
  // Unlike layer channels, which each carry a compression word and table, the merged image has one
  // word and all tables ahead of all rows.
  for (const PsdPackedChannel& c : *channels) WriteRowTable(w, c.row_lengths);
  for (const PsdPackedChannel& c : *channels) w.Write(c.bytes.data(), c.bytes.size());
}

void WriteDocument(PsdByteWriter& w, const PsdDocument& doc) {
  w.Write("8BPS", 4);
  w.U16(1);
  w.Zeros(6);
  w.U16(4);  // R, G, B and the transparency of the merged image
  // Height comes before width in the header.
  w.U32(static_cast<uint32_t>(doc.height));
  w.U32(static_cast<uint32_t>(doc.width));
  w.U16(8);
  w.U16(3);  // RGB
  w.U32(0);  // colour mode data
  w.U32(0);  // image resources
  WriteLayerSection(w, doc);
  WriteMergedImage(w, doc);
}

}  // namespace

// Rows are appended to what `out` already holds, so an image can be packed in strips by calling
// this with the same vector from top to bottom.
void PackMergedRows(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* alpha,
                    size_t stride, int32_t width, int32_t rows, bool beside_layers,
                    std::vector<PsdPackedChannel>& out) {
  out.resize(4);
  const uint8_t* planes[4] = {red, green, blue, alpha};
  PsdBytes matted(beside_layers ? static_cast<size_t>(width) * static_cast<size_t>(rows) : 0);
  for (int c = 0; c < 4; ++c) {
    // The alpha channel is stored as it is, even beside layers.
    if (!beside_layers || c == 3) {
      PackRows(planes[c], stride, width, rows, out[c]);
      continue;
    }
    const std::array<uint8_t, 65536>& matte = MatteTable();
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = planes[c] + y * stride;
      const uint8_t* a = alpha + y * stride;
      uint8_t* dst = matted.data() + static_cast<size_t>(y) * width;
      int32_t x = 0;
      // Sixteen pixels at a time where every one is opaque or fully
      // transparent: the colour stays as it is.
      for (; x + 16 <= width; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        // A byte becomes 0xFF where alpha is 0 or 255 (-1 as a signed byte); the mask is 0xFFFF
        // only if all sixteen are.
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(va, _mm_setzero_si128()), _mm_cmpeq_epi8(va, _mm_set1_epi8(-1)));
        if (_mm_movemask_epi8(ends) == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
          continue;
        }
        // One partly transparent pixel sends all sixteen through the table, which returns the
        // others unchanged.
        for (int32_t i = x; i < x + 16; ++i) dst[i] = matte[a[i] << 8 | src[i]];
      }
      // The rest of the row: of 100 pixels, 96 are done above and 4 here.
      for (; x < width; ++x) dst[x] = matte[a[x] << 8 | src[x]];
    }
    PackRows(matted.data(), static_cast<size_t>(width), width, rows, out[c]);
  }
}

bool WritePsdFile(const std::string& path, const PsdDocument& doc, std::string* error,
                  const PsdWriteLimits& limits) {
  // `error` may be null; the return value alone then tells of the failure.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string problem = CheckDocument(doc);
  if (problem.empty()) {
    try {
      // Measuring can pack whole channels, so it may run out of memory before any file exists.
      problem = CheckSectionLength(doc, limits.max_layer_section);
    } catch (const std::bad_alloc&) {
      problem = "not enough memory";
    }
  }
  if (!problem.empty()) return fail(problem);
  CXAtomicFile file(path);
  FILE* fp = file.Open();
  if (!fp) return fail("cannot create a file beside " + path);
  try {
    PsdByteWriter w(fp);
    WriteDocument(w, doc);
  } catch (const PsdWriteError& e) {
    file.Abort();
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    file.Abort();
    return fail("not enough memory");
  }
  // The new bytes stand in a file beside `path` until this succeeds, so success is reported only
  // after it.
  if (!file.Commit()) return fail("cannot finish writing " + path + " (disk full?)");
  return true;
}

}  // namespace psd
