/*
 * Produces the inputs for the Photoshop tests along two separate routes. The first fills
 * PsdDocument records with repeatable pixel planes, ending in one sample document whose records
 * run from the bottom layer to the top. The second assembles raw file bytes: small builders return
 * channels and tagged blocks, the caller places them in a CraftFile, and Bytes() serialises its
 * fields without checking them. That lack of checking lets a test declare lengths, counts or
 * signatures that disagree with the data. Both routes are deterministic, so a failure repeats
 * exactly.
 */
#include "PsdTestSupport.h"

using namespace psd;

std::string TestDataDir() { return CX_TESTDATA_DIR; }

PsdPlane PatternPlane(int32_t w, int32_t h, uint32_t seed, bool runs) {
  PsdPlane p;
  p.Reset(w, h, 0);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < p.data.size(); ++i) {
    // With runs, x is held for 7 bytes out of every 21: bytes 0-6 are equal, 7-20 change, and
    // 21-27 repeat byte 20. The index spans the whole plane, so runs can cross row ends.
    if (!runs || (i / 7) % 3 != 0) x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after very short periods.
    p.data[i] = static_cast<uint8_t>(x >> 24);
  }
  return p;
}

PsdPlane FilledPlane(int32_t w, int32_t h, uint8_t value) {
  PsdPlane p;
  p.Reset(w, h, value);
  return p;
}

// Uses seeds seed to seed + 3, so callers space theirs at least four apart to keep planes
// different. An empty rect leaves the planes as constructed.
PsdLayerRecord PixelLayer(const std::string& name, PsdRect rect, uint32_t seed) {
  PsdLayerRecord rec;
  rec.name = name;
  rec.rect = rect;
  if (!rect.IsEmpty()) {
    auto w = static_cast<int32_t>(rect.Width());
    auto h = static_cast<int32_t>(rect.Height());
    rec.red = PatternPlane(w, h, seed);
    rec.green = PatternPlane(w, h, seed + 1);
    rec.blue = PatternPlane(w, h, seed + 2, false);
    rec.alpha = PatternPlane(w, h, seed + 3);
  }
  return rec;
}

PsdLayerRecord GroupBegin() {
  PsdLayerRecord rec;
  rec.kind = PsdRecordKind::kGroupBegin;
  rec.name = "</Layer group>";
  return rec;
}

// The closing record carries the group's name and attributes; the opening one is just a marker
// placed below the group's contents.
PsdLayerRecord GroupEnd(const std::string& name) {
  PsdLayerRecord rec;
  rec.kind = PsdRecordKind::kGroupEnd;
  rec.name = name;
  return rec;
}

PsdDocument SampleDocument() {
  PsdDocument doc;
  doc.width = 48;
  doc.height = 40;
  doc.records.push_back(PixelLayer("Background", {0, 0, 40, 48}, 1));
  doc.records.back().alpha = FilledPlane(48, 40, 255);

  PsdLayerRecord masked = PixelLayer("レイヤー1", {5, 3, 30, 40}, 10);
  masked.opacity = 200;
  masked.blend = SYNTH_FOURCC_MUL;
  PsdUserMask mask;
  mask.rect = {5, 3, 30, 40};
  // Must match the rect, which is top, left, bottom, right: 40 - 3 = 37 wide, 30 - 5 = 25 high.
  mask.plane = PatternPlane(37, 25, 20);
  masked.mask = mask;
  doc.records.push_back(masked);

  doc.records.push_back(GroupBegin());
  // 300 bytes is more than a one-byte name length can express, and the rect starts above and left
  // of the canvas.
  PsdLayerRecord burn = PixelLayer(std::string(300, 'x'), {-4, -6, 12, 20}, 30);
  burn.blend = SYNTH_FOURCC_BURN;
  burn.hidden = true;
  doc.records.push_back(burn);
  doc.records.push_back(GroupBegin());
  PsdLayerRecord dodge = PixelLayer("ab", {30, 30, 50, 60}, 40);
  dodge.blend = SYNTH_FOURCC_DODG;
  doc.records.push_back(dodge);
  // Closes the most recently opened group, so it holds only "ab"; "Group 1" below closes the
  // first.
  PsdLayerRecord inner = GroupEnd("内側のグループ");
  inner.group_open = false;
  doc.records.push_back(inner);
  doc.records.push_back(PixelLayer("empty", {0, 0, 0, 0}, 0));
  PsdLayerRecord outer = GroupEnd("Group 1");
  outer.hidden = true;
  outer.opacity = 128;
  PsdUserMask group_mask;
  group_mask.rect = {2, 2, 12, 10};
  group_mask.default_color = 255;
  group_mask.flags = 0x02;  // disabled
  group_mask.plane = PatternPlane(8, 10, 70);
  outer.mask = group_mask;
  doc.records.push_back(outer);
  PsdLayerRecord top = PixelLayer("abc", {1, 2, 3, 4}, 50);
  top.clipping = true;
  top.transparency_protected = true;
  doc.records.push_back(top);

  doc.merged_red = PatternPlane(48, 40, 60);
  doc.merged_green = PatternPlane(48, 40, 61);
  doc.merged_blue = PatternPlane(48, 40, 62);
  doc.merged_alpha = PatternPlane(48, 40, 63);
  return doc;
}

namespace {

// Big-endian, as the format requires; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

void PutText(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

CraftChannel RawChannel(int16_t id, const std::vector<uint8_t>& pixels) {
  CraftChannel ch{id, {0, 0}};
  Append(ch.data, pixels);
  return ch;
}

CraftChannel SolidChannel(int16_t id, int64_t w, int64_t h, uint8_t value) {
  return RawChannel(id, std::vector<uint8_t>(static_cast<size_t>(w * h), value));
}

// The key must be four characters, and no padding is added, so data needs to arrive already
// padded.
std::vector<uint8_t> Block(const std::string& key, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutText(out, "8BIM");
  PutText(out, key);
  Put32(out, static_cast<uint32_t>(data.size()));
  Append(out, data);
  return out;
}

std::vector<uint8_t> SectionBlock(uint32_t type) {
  std::vector<uint8_t> data;
  Put32(data, type);
  return Block("lsct", data);
}

std::vector<uint8_t> ImageResource(uint16_t id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutText(out, "8BIM");
  Put16(out, id);
  Put16(out, 0);  // empty name, padded to even
  Put32(out, static_cast<uint32_t>(data.size()));
  Append(out, data);
  // The pad byte is left out of the size: 3 data bytes are stored as 4 under a size of 3.
  if (data.size() % 2) out.push_back(0);
  return out;
}

std::vector<uint8_t> UnicodeNameBlock(const std::u16string& name) {
  std::vector<uint8_t> data;
  // Counts UTF-16 units, so a surrogate pair counts as two, and excludes the padding unit below.
  Put32(data, static_cast<uint32_t>(name.size()));
  for (char16_t u : name) Put16(data, u);
  if (name.size() % 2) Put16(data, 0);
  return Block("luni", data);
}

std::vector<CraftChannel> SolidLayerChannels(const PsdRect& rc, uint8_t r, uint8_t g, uint8_t b,
                                             uint8_t a) {
  return {SolidChannel(-1, rc.Width(), rc.Height(), a), SolidChannel(0, rc.Width(), rc.Height(), r),
          SolidChannel(1, rc.Width(), rc.Height(), g), SolidChannel(2, rc.Width(), rc.Height(), b)};
}

std::vector<uint8_t> CraftFile::Bytes() const {
  std::vector<uint8_t> out;
  PutText(out, signature);
  Put16(out, version);
  out.insert(out.end(), 6, 0);
  Put16(out, channels);
  Put32(out, height);
  Put32(out, width);
  Put16(out, depth);
  Put16(out, mode);
  Put32(out, 0);  // colour mode data
  Put32(out, static_cast<uint32_t>(image_resources.size()));
  Append(out, image_resources);

  if (layer_section) {
    std::vector<uint8_t> info;
    // Other negative counts pass through as two's complement: -1 is written as FF FF.
    Put16(info, static_cast<uint16_t>(layer_count == INT16_MIN
                                          ? static_cast<int16_t>(records.size())
                                          : layer_count));
    for (const CraftRecord& rec : records) {
      Put32(info, static_cast<uint32_t>(rec.rect.top));
      Put32(info, static_cast<uint32_t>(rec.rect.left));
      Put32(info, static_cast<uint32_t>(rec.rect.bottom));
      Put32(info, static_cast<uint32_t>(rec.rect.right));
      Put16(info, static_cast<uint16_t>(rec.channels.size()));
      for (const CraftChannel& ch : rec.channels) {
        Put16(info, static_cast<uint16_t>(ch.id));
        // An override, zero included, changes just the declared length; the channel's data is
        // still written whole.
        Put32(info, static_cast<uint32_t>(ch.declared_length >= 0 ? ch.declared_length
                                                                   : int64_t(ch.data.size())));
      }
      PutText(info, rec.blend_signature);
      PutText(info, rec.blend_key);
      info.push_back(rec.opacity);
      info.push_back(rec.clipping);
      info.push_back(rec.flags);
      info.push_back(0);
      // Built separately because its length has to precede it.
      std::vector<uint8_t> extra;
      Put32(extra, static_cast<uint32_t>(rec.mask_data.size()));
      Append(extra, rec.mask_data);
      // Empty layer blending ranges.
      Put32(extra, 0);
      extra.push_back(static_cast<uint8_t>(rec.pascal_name.size()));
      PutText(extra, rec.pascal_name);
      // Pads length byte plus name to a multiple of 4: a 4-character name takes 5 bytes and gets 3
      // zeros. The outer % 4 turns a pad of 4 into none.
      extra.insert(extra.end(), (4 - (1 + rec.pascal_name.size()) % 4) % 4, 0);
      Append(extra, rec.blocks);
      Put32(info, static_cast<uint32_t>(extra.size()));
      Append(info, extra);
    }
    // Channel data follows all the records, in the same record and channel order, so it needs a
    // second pass.
    for (const CraftRecord& rec : records) {
      for (const CraftChannel& ch : rec.channels) Append(info, ch.data);
    }
    // Padding comes before the length is taken, so it is counted.
    if (info.size() % 2) info.push_back(0);
    std::vector<uint8_t> section;
    Put32(section, static_cast<uint32_t>(info.size()));
    Append(section, info);
    // Empty global layer mask information.
    Put32(section, 0);
    Put32(out, static_cast<uint32_t>(section_length >= 0 ? section_length
                                                          : int64_t(section.size())));
    Append(out, section);
  } else {
    Put32(out, 0);
  }

  Put16(out, merged_compression);
  if (merged.empty()) {
    // Widening channels first keeps the product out of 32-bit arithmetic; the defaults give 3 * 4
    // * 4 = 48 zeros.
    out.insert(out.end(), size_t{channels} * width * height, 0);
  } else {
    Append(out, merged);
  }
  return out;
}
