#include "PsdWriter.h"

#include <cmath>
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
constexpr int kMaxRecords = 32767;

bool PlaneFits(const PsdPlane& p, int64_t w, int64_t h) {
  return p.width == w && p.height == h &&
         p.data.size() == static_cast<size_t>(w) * static_cast<size_t>(h);
}

// Empty when the document can be written; otherwise what is wrong with it.
std::string CheckDocument(const PsdDocument& doc) {
  if (doc.width <= 0 || doc.height <= 0 || doc.width > kMaxCanvasSide ||
      doc.height > kMaxCanvasSide) {
    return "image size " + std::to_string(doc.width) + " x " + std::to_string(doc.height) +
           " cannot be stored (1 to " + std::to_string(kMaxCanvasSide) + " pixels per side)";
  }
  if (doc.records.size() > kMaxRecords) return "too many layers and groups";
  int depth = 0;
  for (size_t i = 0; i < doc.records.size(); ++i) {
    const PsdLayerRecord& rec = doc.records[i];
    std::string what = "record " + std::to_string(i);
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      ++depth;
    } else if (rec.kind == PsdRecordKind::kGroupEnd) {
      if (--depth < 0) return what + ": group closed without being opened";
    }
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
      int64_t w = rec.rect.IsEmpty() ? 0 : rec.rect.Width();
      int64_t h = rec.rect.IsEmpty() ? 0 : rec.rect.Height();
      if (w > 0 && !(PlaneFits(rec.red, w, h) && PlaneFits(rec.green, w, h) &&
                     PlaneFits(rec.blue, w, h) && PlaneFits(rec.alpha, w, h))) {
        return what + ": planes do not match the rectangle";
      }
    }
  }
  if (depth != 0) return "a group is not closed";
  const PsdPlane* merged[] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue,
                              &doc.merged_alpha};
  for (const PsdPlane* p : merged) {
    if (!p->data.empty() && !PlaneFits(*p, doc.width, doc.height)) {
      return "merged image does not match the image size";
    }
  }
  return {};
}

struct ChannelSlot {
  int16_t id;
  uint64_t length_pos;  // where the record's length field for it stands
};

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

void WriteBlock(PsdByteWriter& w, const char key[5], const std::vector<uint8_t>& data) {
  w.Write("8BIM", 4);
  w.Write(key, 4);
  w.U32(static_cast<uint32_t>(data.size()));
  w.Write(data.data(), data.size());
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

RecordSlots WriteRecord(PsdByteWriter& w, const PsdLayerRecord& rec) {
  RecordSlots slots;
  bool is_layer = rec.kind == PsdRecordKind::kLayer;
  WriteRect(w, is_layer ? rec.rect : PsdRect{});
  bool mask = WritesMask(rec);
  std::vector<int16_t> ids = {-1, 0, 1, 2};
  if (mask) ids.push_back(-2);
  w.U16(static_cast<uint16_t>(ids.size()));
  for (int16_t id : ids) {
    w.I16(id);
    slots.channels.push_back({id, w.Position()});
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
  w.Zeros((4 - (pascal.size() + 1) % 4) % 4);

  std::u16string units = Utf16FromUtf8(name);
  std::vector<uint8_t> luni;
  PutU32(luni, static_cast<uint32_t>(units.size()));
  for (char16_t u : units) {
    luni.push_back(static_cast<uint8_t>(u >> 8));
    luni.push_back(static_cast<uint8_t>(u));
  }
  if (units.size() % 2) luni.insert(luni.end(), 2, 0);
  WriteBlock(w, "luni", luni);

  if (!is_layer) {
    std::vector<uint8_t> lsct;
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      PutU32(lsct, 3);
    } else {
      PutU32(lsct, rec.group_open ? 1 : 2);
      lsct.insert(lsct.end(), {'8', 'B', 'I', 'M'});
      lsct.insert(lsct.end(), key, key + 4);
    }
    WriteBlock(w, "lsct", lsct);
  }
  w.PatchU32(extra_pos, static_cast<uint32_t>(w.Position() - extra_pos - 4));
  return slots;
}

// One PackBits channel: compression word, row table, rows. Returns its length.
uint64_t WritePackedChannel(PsdByteWriter& w, const PsdPlane& plane,
                            std::vector<uint8_t>& packed, std::vector<uint16_t>& rows) {
  packed.clear();
  rows.assign(static_cast<size_t>(plane.height), 0);
  for (int32_t y = 0; y < plane.height; ++y) {
    rows[y] = static_cast<uint16_t>(PackRow(plane.Row(y), plane.width, packed));
  }
  w.U16(1);
  std::vector<uint8_t> table(2 * rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    table[2 * i] = static_cast<uint8_t>(rows[i] >> 8);
    table[2 * i + 1] = static_cast<uint8_t>(rows[i]);
  }
  w.Write(table.data(), table.size());
  w.Write(packed.data(), packed.size());
  return 2 + 2 * rows.size() + packed.size();
}

void WriteRecordChannels(PsdByteWriter& w, const PsdLayerRecord& rec, const RecordSlots& slots) {
  bool pixels = rec.kind == PsdRecordKind::kLayer && !rec.rect.IsEmpty();
  std::vector<uint8_t> packed;
  std::vector<uint16_t> rows;
  for (const ChannelSlot& slot : slots.channels) {
    const PsdPlane* plane = nullptr;
    switch (slot.id) {
      case -1: plane = &rec.alpha; break;
      case 0: plane = &rec.red; break;
      case 1: plane = &rec.green; break;
      case 2: plane = &rec.blue; break;
      case -2: plane = &rec.mask->plane; break;
      default: break;
    }
    bool has_data = slot.id == -2 ? !rec.mask->rect.IsEmpty() : pixels;
    if (!has_data) {
      w.U16(0);  // raw, no rows
      continue;
    }
    uint64_t length = WritePackedChannel(w, *plane, packed, rows);
    w.PatchU32(slot.length_pos, static_cast<uint32_t>(length));
  }
}

// Writes the layer section; returns its length (after its length field).
uint64_t WriteLayerSection(PsdByteWriter& w, const PsdDocument& doc) {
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
  for (const PsdLayerRecord& rec : doc.records) slots.push_back(WriteRecord(w, rec));
  for (size_t i = 0; i < doc.records.size(); ++i) WriteRecordChannels(w, doc.records[i], slots[i]);
  if ((w.Position() - info_pos - 4) % 2) w.U8(0);
  const uint64_t info_length = w.Position() - info_pos - 4;
  w.U32(0);  // no global layer mask information
  const uint64_t section_length = w.Position() - section_pos - 4;
  // Checked before anything was written (WritePsdFile); never cut a length.
  if (section_length > 0xFFFFFFFFu) throw PsdWriteError("layer section beyond 4 GiB");
  w.PatchU32(info_pos, static_cast<uint32_t>(info_length));
  w.PatchU32(section_pos, static_cast<uint32_t>(section_length));
  return section_length;
}

// More than the layer section can take: fixed parts of a record with the
// longest name, and every channel with rows packed as badly as PackBits can.
uint64_t LayerSectionBound(const PsdDocument& doc) {
  auto channel = [](int64_t w, int64_t h) -> uint64_t {
    return 2 + static_cast<uint64_t>(h) * (2 + w + w / 128 + 2);
  };
  uint64_t total = 16;
  for (const PsdLayerRecord& rec : doc.records) {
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
  if (LayerSectionBound(doc) <= limit) return {};
  PsdByteWriter counter;
  const uint64_t length = WriteLayerSection(counter, doc);
  if (length <= limit) return {};
  return "the layers and masks take " + std::to_string(length) + " bytes, more than the " +
         std::to_string(limit) + " a Photoshop document (PSD) can hold; merge or remove layers";
}

uint8_t MatteWithWhite(uint8_t v, uint8_t a) {
  if (a == 255 || a == 0) return v;  // fully transparent colour stays as it is
  double blend = a / 255.0;
  return static_cast<uint8_t>(std::floor(v * blend + 255 * (1 - blend) + 0.5));
}

void WriteMergedImage(PsdByteWriter& w, const PsdDocument& doc) {
  PsdPlane blank;
  const PsdPlane* planes[4] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue,
                               &doc.merged_alpha};
  // Packed first, so that the row table goes out ahead of the rows without
  // seeking back once per row.
  std::vector<uint16_t> table;
  table.reserve(4 * static_cast<size_t>(doc.height));
  std::vector<uint8_t> packed;
  // With layers the count is written negative, and readers then expect the
  // colour of the merged image blended with white (as Photoshop stores it).
  bool matte = !doc.records.empty() && !doc.merged_alpha.data.empty();
  std::vector<uint8_t> row(static_cast<size_t>(doc.width));
  for (int c = 0; c < 4; ++c) {
    const PsdPlane* p = planes[c];
    if (p->data.empty()) {
      if (blank.data.empty()) blank.Reset(doc.width, doc.height, 0);
      p = &blank;
    }
    for (int32_t y = 0; y < doc.height; ++y) {
      const uint8_t* src = p->Row(y);
      if (matte && c < 3) {
        const uint8_t* alpha = doc.merged_alpha.Row(y);
        for (int32_t x = 0; x < doc.width; ++x) row[x] = MatteWithWhite(src[x], alpha[x]);
        src = row.data();
      }
      table.push_back(static_cast<uint16_t>(PackRow(src, doc.width, packed)));
    }
  }
  w.U16(1);
  std::vector<uint8_t> table_bytes;
  table_bytes.reserve(2 * table.size());
  for (uint16_t n : table) {
    table_bytes.push_back(static_cast<uint8_t>(n >> 8));
    table_bytes.push_back(static_cast<uint8_t>(n));
  }
  w.Write(table_bytes.data(), table_bytes.size());
  w.Write(packed.data(), packed.size());
}

void WriteDocument(PsdByteWriter& w, const PsdDocument& doc) {
  w.Write("8BPS", 4);
  w.U16(1);
  w.Zeros(6);
  w.U16(4);  // R, G, B and the transparency of the merged image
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

bool WritePsdFile(const std::string& path, const PsdDocument& doc, std::string* error,
                  const PsdWriteLimits& limits) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string problem = CheckDocument(doc);
  if (problem.empty()) {
    try {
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
  if (!file.Commit()) return fail("cannot finish writing " + path + " (disk full?)");
  return true;
}

}  // namespace psd
