// Reads and checks the header and the layer section of a native document.
// Nothing is allocated from a size in the file before the size was checked
// against the bytes that remain; every read stays inside the section.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "canvex/OutputError.h"
#include "io/PvdFormat.h"

namespace pvd {

namespace {

// Reads a file between its current position and a limit. A read past the
// limit, or one the file cannot deliver, fails and names the field.
class BoundedReader {
 public:
  BoundedReader(FILE* fp, uint64_t pos, uint64_t limit) : fp_(fp), pos_(pos), limit_(limit) {}

  uint64_t pos() const { return pos_; }
  uint64_t remaining() const { return limit_ - pos_; }
  void set_limit(uint64_t limit) { limit_ = limit; }
  const std::string& error() const { return error_; }

  bool Bytes(void* dst, size_t n, const char* field) {
    if (n > remaining()) return Fail(field, "past the end");
    if (n != 0 && std::fread(dst, 1, n, fp_) != n) return Fail(field, "short read");
    pos_ += n;
    return true;
  }
  bool Skip(uint64_t n, const char* field) {
    if (n > remaining()) return Fail(field, "past the end");
    if (n != 0 && fseeko(fp_, static_cast<off_t>(pos_ + n), SEEK_SET) != 0) return Fail(field, "seek failed");
    pos_ += n;
    return true;
  }
  bool U8(uint8_t& v, const char* field) { return Bytes(&v, 1, field); }
  bool U16(uint16_t& v, const char* field) {
    uint8_t b[2];
    if (!Bytes(b, 2, field)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t& v, const char* field) {
    uint8_t b[4];
    if (!Bytes(b, 4, field)) return false;
    v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
  }
  bool I32(int32_t& v, const char* field) {
    uint32_t u;
    if (!U32(u, field)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Fail(const char* field, const char* why) {
    if (error_.empty()) error_ = std::string(field) + ": " + why;
    return false;
  }

 private:
  FILE* fp_;
  uint64_t pos_;
  uint64_t limit_;
  std::string error_;
};

bool ParseHeader(BoundedReader& r, const Limits& limits, Layout& out) {
  char magic[4];
  uint16_t version = 0, reserved = 0, channels = 0, bits = 0, reserved2 = 0;
  uint32_t height = 0, width = 0, r3 = 0, r4 = 0;
  if (!r.Bytes(magic, 4, "magic")) return false;
  if (std::memcmp(magic, kMagic, 4) != 0) return r.Fail("magic", "not \"PVLM\"");
  if (!r.U16(version, "version") || !r.U16(reserved, "reserved")) return false;
  if (version != 1) return r.Fail("version", "not 1");
  if (reserved != 0) return r.Fail("reserved", "not 0");
  if (!r.U16(channels, "channels") || !r.U32(height, "height") || !r.U32(width, "width") ||
      !r.U16(bits, "bits") || !r.U16(reserved2, "reserved") || !r.U32(r3, "reserved") || !r.U32(r4, "reserved")) {
    return false;
  }
  const uint32_t max_side = static_cast<uint32_t>(limits.max_canvas_side);
  if (width == 0 || width > max_side) return r.Fail("canvas width", "0 or beyond the maximum");
  if (height == 0 || height > max_side) return r.Fail("canvas height", "0 or beyond the maximum");
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}

bool ParseRecord(BoundedReader& r, const Limits& limits, const Layout& doc, Record& rec, bool& lossy) {
  if (!r.I32(rec.top, "record top") || !r.I32(rec.left, "record left") || !r.I32(rec.bottom, "record bottom") ||
      !r.I32(rec.right, "record right")) {
    return false;
  }
  for (int32_t v : {rec.top, rec.left, rec.bottom, rec.right}) {
    if (v < -limits.max_coord || v > limits.max_coord) return r.Fail("record rectangle", "coordinate out of range");
  }
  if (rec.right < rec.left || rec.bottom < rec.top) return r.Fail("record rectangle", "inverted");
  // A layer grows to cover the canvas when it is read, and is written back at
  // that size: bounding the grown layer keeps every document read savable.
  const int64_t grown_width = int64_t{std::max(rec.right, doc.width)} - std::min(rec.left, 0);
  const int64_t grown_height = int64_t{std::max(rec.bottom, doc.height)} - std::min(rec.top, 0);
  if (grown_width > limits.max_layer_side || grown_height > limits.max_layer_side) {
    return r.Fail("record rectangle", "beyond the maximum layer size");
  }
  uint16_t count = 0;
  if (!r.U16(count, "channel count")) return false;
  if (count > limits.max_channels) return r.Fail("channel count", "beyond the maximum");
  rec.channels.resize(count);
  for (Channel& c : rec.channels) {
    uint16_t id = 0;
    if (!r.U16(id, "channel id")) return false;
    c.id = static_cast<int16_t>(id);
  }
  uint8_t name_len = 0;
  if (!r.U32(rec.code, "blend code") || !r.U8(rec.opacity, "opacity") || !r.U8(rec.clipping, "clipping") ||
      !r.U8(rec.flags, "flags") || !r.U8(name_len, "name length")) {
    return false;
  }
  char name[256];
  if (!r.Bytes(name, name_len, "name")) return false;
  const std::string_view stored(name, name_len);
  if (rec.flags & kFlagGroup) {
    rec.kind = stored == kGroupMarkerName ? RecordKind::kGroupMarker : RecordKind::kGroupRecord;
  }
  bool name_lossy = false;
  rec.name = DecodeName(stored, name_lossy);
  lossy = lossy || name_lossy;
  return true;
}

// One WARNING for every record whose blend code the compositing does not
// know: the code is kept (a save writes it back) and the layer is drawn as
// "norm".
void WarnOfUnknownCodes(const Layout& out, const char* path) {
  std::string codes;
  int count = 0;
  for (const Record& rec : out.records) {
    if (rec.kind == RecordKind::kGroupMarker || IsLayerBlendCode(rec.code)) continue;
    ++count;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08" PRIX32, rec.code);
    if (codes.find(hex) == std::string::npos) codes += std::string(codes.empty() ? "" : ", ") + hex;
  }
  if (count == 0) return;
  const std::string text = "CXIOPvd_LoadImgFile() " + std::to_string(count) +
                           " layers or groups have a blend code the compositing does not know (" + codes +
                           "); kept, drawn as \"norm\": ";
  OutputError::PushLog(LOG_LEVEL_1, text.c_str(), path);
}

// The rows of one channel of a w x h layer: their lengths are checked and
// the data skipped; the builder reads it later from data_pos.
bool ParseChannel(BoundedReader& r, int w, int h, Channel& c) {
  if (!r.U16(c.code, "compression")) return false;
  const uint64_t row = static_cast<uint64_t>(w);
  if (c.code == 0) {
    c.data_pos = r.pos();
    c.data_size = row * static_cast<uint64_t>(h);
    return r.Skip(c.data_size, "raw channel");
  }
  if (c.code != 1) return r.Fail("compression", "neither 0 nor 1");
  if (static_cast<uint64_t>(h) * 2 > r.remaining()) return r.Fail("row lengths", "past the end");
  c.row_lengths.resize(static_cast<size_t>(h));
  uint64_t total = 0;
  // A packed row never needs more than two bytes per sample.
  const uint64_t max_len = row * 2;
  for (uint16_t& len : c.row_lengths) {
    if (!r.U16(len, "row length")) return false;
    if (len > max_len) return r.Fail("row length", "longer than a row can hold");
    if (len == 0 && row != 0) return r.Fail("row length", "0 for a row that is not empty");
    total += len;
  }
  c.data_pos = r.pos();
  c.data_size = total;
  return r.Skip(total, "packed rows");
}

bool ParseRecordData(BoundedReader& r, Record& rec) {
  if (rec.kind != RecordKind::kLayer) {
    for (size_t i = 0; i < rec.channels.size(); ++i) {
      uint16_t v = 0;
      if (!r.U16(v, "group channel")) return false;
    }
    return true;
  }
  for (Channel& c : rec.channels) {
    if (!ParseChannel(r, rec.Width(), rec.Height(), c)) return false;
  }
  return true;
}

// Nesting depth; closing records with no open group name the root.
bool CheckTree(BoundedReader& r, const Limits& limits, Layout& out, const char* path) {
  int depth = 0;
  bool records_follow = false;  // a record after a closing one that named the root
  for (Record& rec : out.records) {
    records_follow = records_follow || out.has_root_name;
    if (rec.kind == RecordKind::kGroupMarker) {
      if (++depth > limits.max_depth) return r.Fail("group nesting", "deeper than the maximum");
    } else if (rec.kind == RecordKind::kGroupRecord) {
      if (depth == 0) {
        rec.names_root = true;
        out.root_name = rec.name;
        out.has_root_name = true;
      } else {
        --depth;
      }
    }
  }
  if (records_follow) {
    OutputError::PushLog(LOG_LEVEL_1,
                         "CXIOPvd_LoadImgFile() a closing record with no open group names the root group; "
                         "the records after it are read all the same: ",
                         path);
  }
  return true;
}

}  // namespace

bool ParseLayout(FILE* fp, uint64_t file_size, const Limits& limits, const char* path, Layout& out,
                 std::string& error) {
  BoundedReader r(fp, 0, file_size);
  bool ok = ParseHeader(r, limits, out);
  uint32_t section = 0;
  ok = ok && r.U32(section, "layer section length");
  if (ok && section != 0) {
    if (section > r.remaining()) {
      ok = r.Fail("layer section length", "past the end of the file");
    } else {
      r.set_limit(r.pos() + section);
      uint16_t n = 0;
      ok = r.U16(n, "record count");
      // Every record takes at least 24 bytes.
      if (ok && static_cast<uint64_t>(n) * 24 > r.remaining()) ok = r.Fail("record count", "past the end");
      if (ok) out.records.resize(n);
      bool lossy = false;
      for (size_t i = 0; ok && i < out.records.size(); ++i) ok = ParseRecord(r, limits, out, out.records[i], lossy);
      for (size_t i = 0; ok && i < out.records.size(); ++i) ok = ParseRecordData(r, out.records[i]);
      ok = ok && CheckTree(r, limits, out, path);
      if (ok && lossy) {
        OutputError::PushLog(LOG_LEVEL_1, "CXIOPvd_LoadImgFile() name is not cp932, read with \"?\": ", path);
      }
      if (ok) WarnOfUnknownCodes(out, path);
    }
  }
  if (!ok) {
    error = r.error();
    out.records.clear();
  }
  return ok;
}

}  // namespace pvd
