#pragma once
// Helpers for the Photoshop file tests: plane builders and a sample document
// with every feature the writer knows (temporary folders and whole-file I/O
// come from the shared TempDir.h).

#include <cstdint>
#include <string>
#include <vector>

#include "PsdDocument.h"
#include "TempDir.h"

// Files written by other programs, kept in tests/data/ (one folder per source).
std::string TestDataDir();

// A plane whose bytes come from a fixed-seed generator; `runs` makes long
// runs (so PackBits has both packet kinds to do).
psd::PsdPlane PatternPlane(int32_t w, int32_t h, uint32_t seed, bool runs = true);
psd::PsdPlane FilledPlane(int32_t w, int32_t h, uint8_t value);

psd::PsdLayerRecord PixelLayer(const std::string& name, psd::PsdRect rect, uint32_t seed);
psd::PsdLayerRecord GroupBegin();
psd::PsdLayerRecord GroupEnd(const std::string& name);

// 48 x 40 canvas: a background, a masked layer with a Japanese name, a
// hidden "burn" layer with a 300-byte name inside a group with a disabled
// mask, a nested closed group, an empty layer, a layer reaching past the
// canvas, a clipped layer with its transparency protected on top, and a
// merged image.
psd::PsdDocument SampleDocument();

// Builds Photoshop files byte by byte, for files our writer would never
// produce: other writers' layouts and damaged or hostile data.
struct CraftChannel {
  int16_t id;
  std::vector<uint8_t> data;  // compression word included
  int64_t declared_length = -1;  // -1: data.size()
};

struct CraftRecord {
  psd::PsdRect rect;
  std::vector<CraftChannel> channels;
  std::string blend_signature = "8BIM";
  std::string blend_key = "norm";
  uint8_t opacity = 255;
  uint8_t clipping = 0;
  uint8_t flags = 0x08;
  std::vector<uint8_t> mask_data;  // without its length field
  std::string pascal_name;
  std::vector<uint8_t> blocks;  // additional layer information, as stored
};

struct CraftFile {
  std::string signature = "8BPS";
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t width = 4;
  uint32_t height = 4;
  uint16_t depth = 8;
  uint16_t mode = 3;
  std::vector<CraftRecord> records;
  int16_t layer_count = INT16_MIN;  // INT16_MIN: records.size()
  std::vector<uint8_t> image_resources;  // the section as stored, without its length
  bool layer_section = true;
  int64_t section_length = -1;      // -1: computed
  uint16_t merged_compression = 0;
  std::vector<uint8_t> merged;      // empty: raw zero planes of `channels`

  std::vector<uint8_t> Bytes() const;
};

// A raw (compression 0) channel of the given bytes.
CraftChannel RawChannel(int16_t id, const std::vector<uint8_t>& pixels);
// A raw channel of w x h bytes all `value`.
CraftChannel SolidChannel(int16_t id, int64_t w, int64_t h, uint8_t value);
// An additional-information block ("8BIM", key, length, data).
std::vector<uint8_t> Block(const std::string& key, const std::vector<uint8_t>& data);
std::vector<uint8_t> SectionBlock(uint32_t type);
// An image resource ("8BIM", id, empty name, size, data, padding).
std::vector<uint8_t> ImageResource(uint16_t id, const std::vector<uint8_t>& data);
std::vector<uint8_t> UnicodeNameBlock(const std::u16string& name);
// The four channels of an RGBA layer filled with one colour.
std::vector<CraftChannel> SolidLayerChannels(const psd::PsdRect& rc, uint8_t r, uint8_t g,
                                             uint8_t b, uint8_t a);
