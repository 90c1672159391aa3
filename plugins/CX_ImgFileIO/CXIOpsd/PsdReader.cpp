// The document-level steps of the reader: header, the skipped sections, the
// layer section and the merged image.

#include "PsdReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "PsdReaderParts.h"
#include "PsdRle.h"
#include "canvex/CXFileRefusal.h"

namespace psd {

void PsdPlane::Reset(int32_t w, int32_t h, uint8_t fill) {
  width = w;
  height = h;
  data.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
}

// Unlike Reset this sets no fill value, so the caller must write every byte or discard the plane.
// Neither side may be negative, as both are cast to size_t.
void PsdPlane::SizeForOverwrite(int32_t w, int32_t h) {
  width = w;
  height = h;
  data.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
}

// The buffer has size 0 either way; one from the pool brings capacity with it, which saves an
// allocation when it is resized.
PsdBytes PsdPlanePool::Take() {
  if (spare_.empty()) return PsdBytes{};
  PsdBytes bytes = std::move(spare_.back());
  spare_.pop_back();
  return bytes;
}

// Buffers without storage are turned away, so whatever Take finds in the pool is worth reusing.
void PsdPlanePool::Give(PsdBytes bytes) {
  if (bytes.capacity() == 0) return;
  bytes.clear();  // keeps the storage
  spare_.push_back(std::move(bytes));
}

namespace {

constexpr uint16_t kMaxDocumentChannels = 56;

// Null stands for a mode without a name here; ReadHeader then reports damage instead of an
// unsupported document. RGB (3) is absent because it is accepted before the lookup.
const char* ColorModeName(uint16_t mode) {
  switch (mode) {
    case 0: return "bitmap";
    case 1: return "greyscale";
    case 2: return "indexed colour";
    case 4: return "CMYK";
    case 7: return "multichannel";
    case 8: return "duotone";
    case 9: return "Lab colour";
    default: return nullptr;
  }
}

struct Header {
  uint16_t channels = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Fields are read in file order, height before width. Values the format defines but this reader
// cannot hold are refused as unsupported, impossible ones as malformed.
Header ReadHeader(PsdByteReader& r) {
  char sig[4];
  r.Read(sig, 4, "file signature");
  if (std::memcmp(sig, "8BPS", 4) != 0) ThrowMalformed("not a Photoshop document");
  uint16_t version = r.U16("file version");
  if (version == 2) ThrowUnsupported("large documents (PSB) are not supported");
  if (version != 1) ThrowMalformed("unknown file version " + std::to_string(version));
  r.Skip(6, "reserved bytes");
  Header h;
  h.channels = r.U16("channel count");
  uint32_t height = r.U32("image height");
  uint32_t width = r.U32("image width");
  uint16_t depth = r.U16("bit depth");
  uint16_t mode = r.U16("colour mode");
  if (depth == 1 || depth == 16 || depth == 32) {
    ThrowUnsupported(std::to_string(depth) +
                     "-bit channels are not supported; only 8-bit RGB documents can be read");
  }
  if (depth != 8) ThrowMalformed("unknown bit depth " + std::to_string(depth));
  if (mode != 3) {
    if (const char* name = ColorModeName(mode)) {
      ThrowUnsupported(std::string(name) +
                       " documents are not supported; only 8-bit RGB documents can be read");
    }
    ThrowMalformed("unknown colour mode " + std::to_string(mode));
  }
  if (h.channels < 3 || h.channels > kMaxDocumentChannels) {
    ThrowMalformed("channel count " + std::to_string(h.channels) + " is out of range");
  }
  // Refusing zero sides also protects ReadMergedImage, which divides by the height to find a row's
  // channel.
  if (width == 0 || height == 0 || width > uint32_t{kMaxCanvasSide} ||
      height > uint32_t{kMaxCanvasSide}) {
    ThrowMalformed("image size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
  }
  h.width = static_cast<int32_t>(width);
  h.height = static_cast<int32_t>(height);
  return h;
}

void SkipLengthBlock(PsdByteReader& r, const char* field) {
  uint32_t length = r.U32(field);
  r.Skip(length, field);
}

// The planes of one layer record from its channels, in the order listed.
void ReadRecordChannels(PsdByteReader& r, uint64_t layer_info_end, int index, PsdRawRecord& raw,
                        PsdWarnings& warnings, PsdPlanePool& pool) {
  PsdLayerRecord& rec = raw.record;
  // Group and dropped records still have channel data in the file. It has to be skipped, or the
  // next record would start reading at the wrong place.
  bool pixels = rec.kind == PsdRecordKind::kLayer && !raw.dropped;
  // Groups carry no pixels of their own, but may carry a user mask.
  bool mask_allowed = pixels || (rec.kind == PsdRecordKind::kGroupEnd && !raw.dropped);
  int64_t w = rec.rect.Width();
  int64_t h = rec.rect.Height();
  bool has_alpha = false;
  bool has_pixel_data = false;  // one of the transparency and colour channels was read
  // The channel data has no ids of its own: it follows in the order of the record's list. Each
  // pass therefore consumes exactly one entry, read or skipped.
  for (const PsdRawChannel& ch : raw.channels) {
    std::string what = RecordLabel(index, rec.name) + " channel " + std::to_string(ch.id);
    if (r.Position() + ch.length > layer_info_end) {
      ThrowMalformed(what + ": channel data runs past the layer section");
    }
    PsdPlane* target = nullptr;
    int64_t cw = w, chh = h;
    if (pixels || mask_allowed) {
      switch (ch.id) {
        case -1: if (pixels) { target = &rec.alpha; has_alpha = true; } break;
        case 0: if (pixels) target = &rec.red; break;
        case 1: if (pixels) target = &rec.green; break;
        case 2: if (pixels) target = &rec.blue; break;
        // The mask has its own rectangle, so its plane takes its size from there and not from the
        // layer. Without mask data in the record there is no rectangle, and the channel is
        // skipped.
        case -2:
          if (raw.has_mask_data) {
            rec.mask.emplace();
            rec.mask->rect = raw.mask_rect;
            rec.mask->default_color = raw.mask_default_color;
            rec.mask->flags = raw.mask_flags;
            target = &rec.mask->plane;
            cw = raw.mask_rect.Width();
            chh = raw.mask_rect.Height();
          }
          break;
        default: break;  // extra alpha channels, the real user mask: not used
      }
    }
    if (target) {
      // Pixel planes reuse the storage of planes a sink is done with.
      if (ch.id != -2 && target->data.empty() && w > 0 && h > 0) target->data = pool.Take();
      ReadChannel(r, ch.length, cw, chh, *target, what);
      has_pixel_data = has_pixel_data || ch.id != -2;
    } else {
      r.Skip(ch.length, "channel data");
    }
  }
  // An empty rectangle may still have one side above zero, such as 0 x 10; the plane's sides are
  // made to agree with it.
  if (rec.mask && rec.mask->rect.IsEmpty()) {
    rec.mask->plane.width = static_cast<int32_t>(rec.mask->rect.Width());
    rec.mask->plane.height = static_cast<int32_t>(rec.mask->rect.Height());
  }
  if (!pixels || rec.rect.IsEmpty()) return;
  if (!has_pixel_data) {
    // Missing channels are filled below, but only beside one that was read:
    // planes no data in the file stands for would let a file of a few bytes
    // ask for gigabytes.
    warnings.Add(RecordLabel(index, rec.name) + ": a " + std::to_string(w) + " x " + std::to_string(h) +
                 " layer without pixel channels is read empty");
    // The rectangle is emptied to match the planes, which hold no data.
    rec.rect = PsdRect{};
    return;
  }
  auto pw = static_cast<int32_t>(w);
  auto ph = static_cast<int32_t>(h);
  // A layer that lists only red gets green and blue of 0; one without a transparency channel
  // becomes opaque.
  for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue}) {
    if (p->data.empty()) p->Reset(pw, ph, 0);
  }
  if (!has_alpha) rec.alpha.Reset(pw, ph, 255);
}

// Returns whether the layer count was negative: the merged image then has
// its transparency in the first extra channel and its colour matted with
// white.
bool ReadLayerSection(PsdByteReader& r, PsdDocument& doc, PsdWarnings& warnings, PsdRecordSink* sink) {
  uint32_t section_length = r.U32("layer and mask section length");
  if (section_length > r.Remaining()) {
    ThrowMalformed("layer and mask section runs past the end of the file");
  }
  // Lengths count from just after their own field, so the end is worked out before anything else
  // is read.
  uint64_t section_end = r.Position() + section_length;
  if (section_length == 0) return false;
  bool global_alpha = false;
  uint32_t info_length = r.U32("layer info length");
  uint64_t info_end = r.Position() + info_length;
  if (info_end > section_end) ThrowMalformed("layer info runs past the layer and mask section");
  // A shorter block has no room for the layer count and is taken as having no layers.
  if (info_length >= 2) {
    // A count of -3 means three records and sets global_alpha; -32768 is read as no records,
    // though it sets global_alpha too.
    int16_t count = r.I16("layer count");
    global_alpha = count < 0;
    // A negative count only says that the merged image's first extra channel
    // is its transparency.
    int record_count = count == INT16_MIN ? 0 : (count < 0 ? -count : count);
    std::vector<PsdRawRecord> raws;
    for (int i = 0; i < record_count; ++i) {
      raws.push_back(ReadLayerRecord(r, info_end, i, warnings));
    }
    // The file holds all the records first and the channel data of all layers after them. Groups
    // are settled in between because ReadRecordChannels chooses what to read by kind and dropped.
    ResolveGroupStructure(raws, warnings);
    PsdPlanePool pool;
    for (int i = 0; i < record_count; ++i) {
      ReadRecordChannels(r, info_end, i, raws[i], warnings, pool);
      PsdLayerRecord& rec = raws[i].record;
      // This test comes after ReadRecordChannels so that a dropped record's channel data has
      // already been passed over.
      if (!sink || raws[i].dropped) continue;
      // The sink must be done with the colour and alpha planes when Take returns: their storage
      // goes to the pool for the next layer. The record itself, with any mask, stays and later
      // joins doc.records.
      if (!sink->Take(rec)) ThrowMalformed(RecordLabel(i, rec.name) + ": the document did not take it");
      for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
        pool.Give(std::move(p->data));
        *p = PsdPlane{};
      }
    }
    // Records move to the document only after every layer was read, so a failure in the loops
    // above leaves doc.records empty.
    for (PsdRawRecord& raw : raws) {
      if (!raw.dropped) doc.records.push_back(std::move(raw.record));
    }
  }
  // Global layer-mask information and anything after it is not used.
  r.SeekTo(section_end, "layer and mask section");
  return global_alpha;
}

// Photoshop stores the colour of a transparent document's merged image
// blended with white; this takes the white back out (as other readers do,
// with the same arithmetic and rounding).
void RemoveWhiteMatte(PsdDocument& doc) {
  // The stored value is c * a + 255 * (1 - a), solved here for c. With alpha 51 (a = 0.2) and a
  // stored 204, 204 * 5 - 1020 = 0: the colour was black.
  PsdPlane* colours[3] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue};
  for (size_t i = 0; i < doc.merged_alpha.data.size(); ++i) {
    uint8_t pa = doc.merged_alpha.data[i];
    // At 255 no white was mixed in; at 0 the colour cannot be recovered and 1 / a would divide by
    // zero.
    if (pa == 0 || pa == 255) continue;
    double a = pa / 255.0;
    double ra = 1 / a;
    double inv_a = 255 * (1 - ra);
    for (PsdPlane* p : colours) {
      double v = p->data[i] * ra + inv_a;
      // Values that no blend with white could give land outside 0 to 255: alpha 51 with a stored
      // 100 gives -520. They are clamped before the cast, which is undefined for a double out of
      // range.
      p->data[i] = v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint8_t>(std::nearbyint(v)));
    }
  }
}

// `transparency`: the first extra channel is the merged image's
// transparency; otherwise the image is opaque.
void ReadMergedImage(PsdByteReader& r, const Header& header, bool transparency, PsdDocument& doc) {
  uint16_t compression = r.U16("merged image compression");
  int64_t w = header.width, h = header.height;
  uint64_t area = static_cast<uint64_t>(w * h);
  int used = transparency ? 4 : 3;
  PsdPlane* planes[4] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue,
                         &doc.merged_alpha};
  if (compression == 0) {
    // The size is checked before any plane is allocated, so a short file cannot ask for a large
    // image.
    if (area * used > r.Remaining()) ThrowMalformed("merged image data is shorter than the image");
    for (int c = 0; c < used; ++c) {
      planes[c]->SizeForOverwrite(header.width, header.height);
      try {
        r.Read(planes[c]->data.data(), area, "merged image data");
      } catch (...) {
        *planes[c] = PsdPlane{};  // no unread bytes stay behind
        throw;
      }
    }
  } else if (compression == 1) {
    // The row table covers every channel of the document, including those not used, and stands
    // before all the pixel data. It must be read whole to reach the first row.
    uint64_t rows = static_cast<uint64_t>(h) * header.channels;
    if (2 * rows > r.Remaining()) ThrowMalformed("merged image row table runs past the end of the file");
    std::vector<uint16_t> row_bytes(rows);
    std::vector<uint64_t> channel_bytes(header.channels, 0);
    for (uint64_t i = 0; i < rows; ++i) {
      row_bytes[i] = r.U16("merged image row length");
      // Rows are listed channel by channel: with a height of 10, entry 25 belongs to channel 2.
      channel_bytes[i / h] += row_bytes[i];
    }
    PsdBytes packed;
    for (int c = 0; c < used; ++c) {
      if (channel_bytes[c] > r.Remaining()) {
        ThrowMalformed("merged image data runs past the end of the file");
      }
      // PackBits yields at most 128 pixels from two bytes, 64 per byte. A 640 x 100 plane thus
      // needs at least 1000 bytes; fewer are refused before the plane is allocated.
      if (area > channel_bytes[c] * 64) ThrowMalformed("merged image data is too short for the image");
      packed.resize(channel_bytes[c]);
      r.Read(packed.data(), packed.size(), "merged image data");
      planes[c]->SizeForOverwrite(header.width, header.height);  // every row is written
      size_t offset = 0;
      for (int32_t y = 0; y < header.height; ++y) {
        // The offset advances by the table's length, whatever the row unpacks to. The lengths of a
        // channel add up to packed.size(), so each row starts inside the buffer or at its end.
        uint16_t n = row_bytes[static_cast<size_t>(c) * h + y];
        UnpackRow(packed.data() + offset, n, planes[c]->Row(y), header.width);
        offset += n;
      }
    }
  } else if (compression == 2 || compression == 3) {
    ThrowUnsupported("ZIP-compressed merged image data is not supported");
  } else {
    ThrowMalformed("unknown merged image compression " + std::to_string(compression));
  }
  if (used == 3) doc.merged_alpha.Reset(header.width, header.height, 255);
}

void ReadDocument(PsdByteReader& r, PsdDocument& doc, const PsdReadOptions& options,
                  PsdWarnings& warnings) {
  Header header = ReadHeader(r);
  doc.width = header.width;
  doc.height = header.height;
  // The sink learns the canvas size before ReadLayerSection hands it the first record.
  if (options.sink && !options.sink->Begin(header.width, header.height)) {
    ThrowMalformed("the document could not be set up");
  }
  SkipLengthBlock(r, "colour mode data");
  // The length is read as the argument, before the call's body runs, so the function measures the
  // section's end from just after that field.
  const bool user_channels = ExtraChannelsAreUserChannels(r, r.U32("image resources length"));
  // ReadLayerSection must stay on the left of the &&: it has to move the reader past the section
  // whatever the channel count. With three channels there is no transparency to unmatte by, so
  // matted is false.
  bool matted = ReadLayerSection(r, doc, warnings, options.sink) && header.channels >= 4;
  // A flattened picture with a saved selection has four channels too: its
  // fourth is the selection, not transparency.
  const bool transparency = header.channels >= 4 && (matted || !user_channels);
  // Without layers the merged image is the only picture, so an error in it fails the whole read.
  if (doc.records.empty()) {
    ReadMergedImage(r, header, transparency, doc);
    if (matted) RemoveWhiteMatte(doc);
  } else if (options.merged == PsdMergedImage::kAlways) {
    // Only PsdReadError is forgiven here; other exceptions go on to ReadPsdStream and fail the
    // read.
    try {
      ReadMergedImage(r, header, transparency, doc);
      if (matted) RemoveWhiteMatte(doc);
    } catch (const PsdReadError& e) {
      // The layers hold the document; a damaged composed picture loses nothing.
      for (PsdPlane* p : {&doc.merged_red, &doc.merged_green, &doc.merged_blue, &doc.merged_alpha}) {
        *p = PsdPlane{};
      }
      warnings.Add(std::string("merged image not read: ") + e.what());
    }
  }
}

}  // namespace

// The stream stays open for the caller to close. After a false return doc may be partly filled,
// for example with its size, so callers must go by the return value or result.ok().
bool ReadPsdStream(FILE* fp, const std::string& name, PsdDocument& doc, PsdReadResult& result,
                   const PsdReadOptions& options) {
  doc = PsdDocument{};
  result = PsdReadResult{};
  PsdWarnings warnings(name, result.warnings);
  try {
    PsdByteReader reader(fp);
    ReadDocument(reader, doc, options, warnings);
    return true;
  } catch (const PsdReadError& e) {
    // PsdReadError is itself a std::exception, so its handler has to come first or the kind would
    // be lost.
    result.kind = e.kind();
    result.message = e.what();
  } catch (const std::exception& e) {
    // Anything else the standard library throws, such as a failed allocation, is also reported as
    // malformed.
    result.kind = PsdErrorKind::kMalformed;
    result.message = CXFileRefusal::ReasonOf(e);
  }
  return false;
}

bool ReadPsdFile(const std::string& path, PsdDocument& doc, PsdReadResult& result,
                 const PsdReadOptions& options) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) {
    doc = PsdDocument{};
    result = PsdReadResult{};
    result.kind = PsdErrorKind::kOpen;
    result.errno_value = errno;
    result.message = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  // Reading failures come back as false instead of an exception, so the file is closed on both
  // outcomes.
  bool ok = ReadPsdStream(fp, path, doc, result, options);
  std::fclose(fp);
  return ok;
}

}  // namespace psd
