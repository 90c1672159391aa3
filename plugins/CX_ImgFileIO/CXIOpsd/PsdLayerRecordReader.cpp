// The fixed part and the extra data of a layer record: rectangle, channel
// list, blend key, flags, user-mask data, name and the additional blocks this
// system uses ("luni" for the name, "lsct"/"lsdk" for groups).

#include <cstring>

#include "canvex/OutputError.h"
#include "PsdBlendKey.h"
#include "PsdLayerName.h"
#include "PsdReaderParts.h"

namespace psd {

namespace {

// Photoshop stores at most 56 channels per layer.
constexpr uint16_t kMaxChannelsPerRecord = 56;
// Layers may reach beyond the canvas, but not by more than this per side.
constexpr int64_t kMaxLayerSide = int64_t{1} << 20;
constexpr char kDividerName[] = "</Layer group>";
constexpr SynthFourCC kPassThroughKey = MakeSynthFourCC("pass");

PsdRect ReadRect(PsdByteReader& r, const char* field) {
  PsdRect rc;
  rc.top = r.I32(field);
  rc.left = r.I32(field);
  rc.bottom = r.I32(field);
  rc.right = r.I32(field);
  return rc;
}

void CheckRect(const PsdRect& rc, const std::string& what) {
  if (rc.Width() < 0 || rc.Height() < 0 || rc.Width() > kMaxLayerSide ||
      rc.Height() > kMaxLayerSide) {
    ThrowMalformed(what + ": rectangle (" + std::to_string(rc.left) + ", " +
                   std::to_string(rc.top) + ", " + std::to_string(rc.right) + ", " +
                   std::to_string(rc.bottom) + ") is out of range");
  }
}

// User-mask data: rectangle, default colour, flags; optional mask parameters
// and the "real" mask that follow are skipped by the length.
void ReadMaskData(PsdByteReader& r, uint32_t length, PsdRawRecord& raw, const std::string& what) {
  if (length == 0) return;
  if (length < 18) {
    ThrowMalformed(what + ": layer mask data of " + std::to_string(length) + " bytes is too short");
  }
  uint64_t end = r.Position() + length;
  raw.mask_rect = ReadRect(r, "layer mask rectangle");
  raw.mask_default_color = r.U8("layer mask default colour");
  raw.mask_flags = r.U8("layer mask flags");
  CheckRect(raw.mask_rect, what + " mask");
  raw.has_mask_data = true;
  r.SeekTo(end, "layer mask data");
}

bool IsBlockSignature(const uint8_t sig[4]) {
  return std::memcmp(sig, "8BIM", 4) == 0 || std::memcmp(sig, "8B64", 4) == 0;
}

// Whether a block signature starts at `pos` (no read past `end`).
bool SignatureAt(PsdByteReader& r, uint64_t pos, uint64_t end) {
  if (pos + 12 > end) return false;
  r.SeekTo(pos, "additional layer information");
  uint8_t sig[4];
  r.Read(sig, 4, "additional layer information");
  return IsBlockSignature(sig);
}

void ReadUnicodeName(PsdByteReader& r, uint32_t length, PsdRawRecord& raw) {
  if (length < 4) return;
  uint32_t count = r.U32("Unicode layer name");
  if (count > (length - 4) / 2) return;
  std::u16string units(count, u'\0');
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(r.U16("Unicode layer name"));
  // Some writers end the name with a NUL unit.
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  raw.record.name = Utf8FromUtf16(units.data(), units.size());
  raw.has_unicode_name = true;
}

void ReadSectionDivider(PsdByteReader& r, uint32_t length, PsdRawRecord& raw) {
  if (length < 4) return;
  raw.has_section = true;
  raw.section_type = r.U32("section divider type");
}

// The additional layer information blocks up to the end of the extra data.
// Blocks this system does not use are skipped; a block that does not hold
// together ends the scan (the record itself stays readable).
void ReadAdditionalBlocks(PsdByteReader& r, uint64_t name_end, uint64_t extra_end,
                          PsdRawRecord& raw, const std::string& what, PsdWarnings& warnings) {
  // The Pascal name is padded to a multiple of 4 bytes by most writers; a
  // few do not pad.
  uint64_t padded = name_end + ((4 - (raw.pascal_name.size() + 1) % 4) % 4);
  uint64_t pos = padded;
  if (!SignatureAt(r, padded, extra_end)) {
    if (padded == name_end || !SignatureAt(r, name_end, extra_end)) return;
    pos = name_end;
  }
  while (pos + 12 <= extra_end) {
    r.SeekTo(pos, "additional layer information");
    uint8_t sig[4], key[4];
    r.Read(sig, 4, "additional layer information");
    if (!IsBlockSignature(sig)) break;
    r.Read(key, 4, "additional layer information");
    uint32_t length = r.U32("additional layer information");
    uint64_t data_end = r.Position() + length;
    if (data_end > extra_end) {
      warnings.Add(what + ": additional block \"" + FourCCText(FourCCFromKeyBytes(key)) +
                   "\" runs past the record; the rest of the record's extra data was ignored");
      break;
    }
    if (std::memcmp(key, "luni", 4) == 0) {
      ReadUnicodeName(r, length, raw);
    } else if (std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) {
      ReadSectionDivider(r, length, raw);
    } else if (std::memcmp(key, "iOpa", 4) == 0 && length >= 1) {
      raw.fill_opacity = r.U8("fill opacity");
    }
    pos = data_end;
  }
}

}  // namespace

void PsdWarnings::Add(const std::string& message) {
  out_.push_back(message);
  OutputError::PushLog(LOG_LEVEL_1, ("PSD " + file_ + ": " + message).c_str());
}

std::string RecordLabel(int index, const std::string& name) {
  return "layer " + std::to_string(index) + " \"" + name + "\"";
}

PsdRawRecord ReadLayerRecord(PsdByteReader& r, uint64_t section_end, int index,
                             PsdWarnings& warnings) {
  PsdRawRecord raw;
  std::string what = "layer " + std::to_string(index);
  raw.record.rect = ReadRect(r, "layer rectangle");
  CheckRect(raw.record.rect, what);

  uint16_t channel_count = r.U16("layer channel count");
  if (channel_count > kMaxChannelsPerRecord) {
    ThrowMalformed(what + ": " + std::to_string(channel_count) + " channels (at most " +
                   std::to_string(kMaxChannelsPerRecord) + ")");
  }
  raw.channels.resize(channel_count);
  for (PsdRawChannel& ch : raw.channels) {
    ch.id = r.I16("channel id");
    ch.length = r.U32("channel data length");
  }

  uint8_t sig[4], key[4];
  r.Read(sig, 4, "blend mode signature");
  if (std::memcmp(sig, "8BIM", 4) != 0) ThrowMalformed(what + ": bad blend mode signature");
  r.Read(key, 4, "blend mode key");
  SynthFourCC file_key = FourCCFromKeyBytes(key);
  raw.record.opacity = r.U8("opacity");
  raw.record.clipping = r.U8("clipping") != 0;
  raw.flags = r.U8("layer flags");
  r.U8("filler");
  raw.record.transparency_protected = (raw.flags & 0x01) != 0;
  raw.record.hidden = (raw.flags & 0x02) != 0;

  uint32_t extra_length = r.U32("extra data length");
  uint64_t extra_end = r.Position() + extra_length;
  if (extra_end > section_end) ThrowMalformed(what + ": extra data runs past the layer section");
  if (extra_length > 0) {
    ReadMaskData(r, r.U32("layer mask data length"), raw, what);
    uint32_t ranges = r.U32("blending ranges length");
    r.Skip(ranges, "blending ranges");
    uint8_t n = r.U8("layer name");
    raw.pascal_name.resize(n);
    r.Read(raw.pascal_name.data(), n, "layer name");
    if (r.Position() > extra_end) ThrowMalformed(what + ": name runs past the extra data");
    raw.record.name = NameFromPascalBytes(raw.pascal_name);
    ReadAdditionalBlocks(r, r.Position(), extra_end, raw, what, warnings);
  }
  r.SeekTo(extra_end, "layer extra data");

  // The kind is not settled yet: ResolveGroupStructure maps the key.
  raw.record.blend = file_key;
  return raw;
}

void ResolveGroupStructure(std::vector<PsdRawRecord>& raws, PsdWarnings& warnings) {
  bool file_uses_sections = false;
  for (const PsdRawRecord& raw : raws) file_uses_sections |= raw.has_section;

  int depth = 0;
  int unknown_count = 0;
  std::string unknown_keys;
  for (size_t i = 0; i < raws.size(); ++i) {
    PsdRawRecord& raw = raws[i];
    PsdLayerRecord& rec = raw.record;
    if (file_uses_sections) {
      // Type 1 and 2: an open or closed folder (the group's own record);
      // 3: the divider under its children; 0: anything else.
      if (raw.section_type == 1 || raw.section_type == 2) {
        rec.kind = PsdRecordKind::kGroupEnd;
        rec.group_open = raw.section_type == 1;
      } else if (raw.section_type == 3) {
        rec.kind = PsdRecordKind::kGroupBegin;
      }
    } else if (raw.flags & 0x10) {
      // Files without section blocks (older writers, this program's earlier
      // versions) mark groups by the flag and the divider's name. The same
      // flag also marks shape and adjustment layers, so a record only closes
      // a group when one is open and it carries no pixels, as group records do.
      if (raw.pascal_name == kDividerName) {
        rec.kind = PsdRecordKind::kGroupBegin;
      } else if (depth > 0 && rec.rect.IsEmpty()) {
        rec.kind = PsdRecordKind::kGroupEnd;
      }
    }

    if (rec.kind == PsdRecordKind::kGroupBegin) {
      if (++depth > kMaxGroupDepth) {
        ThrowMalformed("groups are nested deeper than " + std::to_string(kMaxGroupDepth) +
                       " levels");
      }
    } else if (rec.kind == PsdRecordKind::kGroupEnd) {
      if (depth == 0) {
        warnings.Add(RecordLabel(static_cast<int>(i), rec.name) +
                     ": group record without a section divider below it; ignored");
        raw.dropped = true;
        continue;
      }
      --depth;
    }

    // A layer's fill fades its pixels as its opacity does (it differs only
    // for layer effects, which are not read): both go into the opacity.
    if (rec.kind == PsdRecordKind::kLayer && raw.fill_opacity != 255) {
      rec.opacity = static_cast<uint8_t>((rec.opacity * raw.fill_opacity + 127) / 255);
    }

    // A key the compositing has no mode for stays on the layer (a save
    // writes it back) and is drawn as "norm"; the file is warned of once,
    // below. A group's "pass" (pass-through) is the group's default: groups
    // compose on their own, as "norm".
    bool known = true;
    SynthFourCC code = BlendCodeFromFileKey(rec.blend, &known);
    if (known || (rec.kind != PsdRecordKind::kLayer && rec.blend == kPassThroughKey)) {
      rec.blend = code;
    } else if (rec.kind != PsdRecordKind::kGroupBegin) {
      ++unknown_count;
      std::string key = "\"" + FourCCText(rec.blend) + "\"";
      if (unknown_keys.find(key) == std::string::npos) {
        unknown_keys += (unknown_keys.empty() ? "" : ", ") + key;
      }
    }
  }
  if (unknown_count > 0) {
    warnings.Add("blend modes this program does not have (" + unknown_keys + ") on " +
                 std::to_string(unknown_count) + (unknown_count == 1 ? " layer" : " layers") +
                 ": kept, and drawn as \"norm\"");
  }
}

}  // namespace psd
