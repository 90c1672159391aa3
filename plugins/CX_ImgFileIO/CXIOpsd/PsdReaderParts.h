#pragma once
// Pieces of the Photoshop reader shared by its source files. Internal.

#include <cstdint>
#include <string>
#include <vector>

#include "PsdByteReader.h"
#include "PsdDocument.h"
#include "PsdReadError.h"

namespace psd {

// One record as it stands in the layer-info block, before the group
// structure is settled and before its channel data is read.
struct PsdRawChannel {
  int16_t id = 0;
  uint32_t length = 0;
};

struct PsdRawRecord {
  PsdLayerRecord record;  // kind, pixels and mask still to be filled
  std::vector<PsdRawChannel> channels;
  uint8_t flags = 0;
  std::string pascal_name;  // bytes as stored
  bool has_unicode_name = false;
  bool has_section = false;  // carries a section-divider block
  uint32_t section_type = 0;
  uint8_t fill_opacity = 255;  // Photoshop's "fill", beside the opacity
  bool has_mask_data = false;
  PsdRect mask_rect;
  uint8_t mask_default_color = 0;
  uint8_t mask_flags = 0;
  bool dropped = false;  // left out of the document (its channel data is still skipped)
};

// Collects warnings for the result and the log.
class PsdWarnings {
 public:
  PsdWarnings(const std::string& file, std::vector<std::string>& out) : file_(file), out_(out) {}
  void Add(const std::string& message);

 private:
  const std::string& file_;
  std::vector<std::string>& out_;
};

// Reads one record's fixed fields and its extra data; the reader ends at the
// end of the record. `index` counts from 0 for messages.
PsdRawRecord ReadLayerRecord(PsdByteReader& r, uint64_t section_end, int index,
                             PsdWarnings& warnings);

// Decides which records open and close groups, maps blend keys (warning
// about unknown ones) and marks closing records that have no opening one as
// dropped (with a warning). Throws when nesting is too deep.
void ResolveGroupStructure(std::vector<PsdRawRecord>& raws, PsdWarnings& warnings);

// Storage of planes already handed to a sink, reused for the next record's
// planes so that their pages are not faulted in afresh.
class PsdPlanePool {
 public:
  // Storage to size and fill (empty when none is kept).
  PsdBytes Take();
  void Give(PsdBytes bytes);

 private:
  std::vector<PsdBytes> spare_;
};

// Reads one channel of `length` bytes at the current position into `plane`
// (sized width x height; bytes the data does not reach are 0). Ends exactly
// `length` bytes further.
void ReadChannel(PsdByteReader& r, uint64_t length, int64_t width, int64_t height,
                 PsdPlane& plane, const std::string& what);

// Reads the image resources (`length` bytes from the current position, which
// it ends at) and says whether they mark every extra channel of the merged
// image as a channel the user saved (a selection, a spot colour), so that
// none of them is its transparency. False when they do not say.
bool ExtraChannelsAreUserChannels(PsdByteReader& r, uint64_t length);

// "layer 3 "name"" for messages.
std::string RecordLabel(int index, const std::string& name);

}  // namespace psd
