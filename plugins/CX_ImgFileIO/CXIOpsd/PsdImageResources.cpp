// The one image resource the reader uses: the alpha identifiers (1053),
// which tell the merged image's transparency from channels the user saved.

#include <vector>

#include "PsdReaderParts.h"

namespace psd {

namespace {

constexpr uint16_t kAlphaIdentifiers = 1053;

}  // namespace

bool ExtraChannelsAreUserChannels(PsdByteReader& r, uint64_t length) {
  const uint64_t end = r.Position() + length;
  std::vector<uint32_t> ids;
  // A damaged resource ends the scan: the section was never needed to read
  // a document, so it does not fail one now.
  try {
    while (r.Position() + 12 <= end) {
      char sig[4];
      r.Read(sig, 4, "image resource signature");
      const uint16_t id = r.U16("image resource id");
      const uint8_t name_length = r.U8("image resource name");
      r.Skip(name_length + ((name_length + 1) % 2), "image resource name");
      const uint32_t size = r.U32("image resource size");
      if (r.Position() + size > end) break;
      if (id == kAlphaIdentifiers) {
        ids.clear();
        for (uint32_t i = 0; i + 4 <= size; i += 4) ids.push_back(r.U32("alpha identifier"));
        r.Skip(size % 4, "alpha identifiers");
      } else {
        r.Skip(size, "image resource");
      }
      if (size % 2 && r.Position() < end) r.Skip(1, "image resource padding");
    }
  } catch (const PsdReadError&) {
  }
  r.SeekTo(end, "image resources");
  // Photoshop gives the merged image's transparency the identifier 0.
  if (ids.empty()) return false;
  for (uint32_t id : ids) {
    if (id == 0) return false;
  }
  return true;
}

}  // namespace psd
