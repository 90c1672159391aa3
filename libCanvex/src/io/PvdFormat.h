#pragma once
// Shared pieces of the native document reader and writer: the fixed values of
// the layout, the parsed form of a file and the name conversions.
// Plain data and pure functions; any thread.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "canvex/CXIOPvd.h"
#include "canvex/SynthFourCC.h"

namespace pvd {

inline constexpr char kMagic[4] = {'P', 'V', 'L', 'M'};
inline constexpr int kHeaderSize = 30;
inline constexpr uint8_t kFlagAlways = 0x08;
// A plain layer's transparency protection, where Photoshop keeps it; older
// files leave the bit clear.
inline constexpr uint8_t kFlagAlphaLocked = 0x01;
inline constexpr uint8_t kFlagHidden = 0x02;
inline constexpr uint8_t kFlagGroup = 0x10;
inline constexpr std::string_view kGroupMarkerName = "</Layer group>";
inline constexpr int kMaxRecords = 0xFFFF;
inline constexpr int kMaxNameBytes = 255;

// The reader's bounds; the public entry points use the defaults. A fuzzer
// lowers them to keep its documents small.
struct Limits {
  int max_canvas_side = kPvdMaxCanvasSide;
  int max_layer_side = kPvdMaxLayerSide;
  int max_coord = kPvdMaxCoord;
  int max_channels = kPvdMaxChannels;
  int max_depth = kPvdMaxDepth;
};

enum class RecordKind { kLayer, kGroupMarker, kGroupRecord };

struct Channel {
  int16_t id = 0;
  uint16_t code = 0;                 // 0 raw, 1 PackBits
  uint64_t data_pos = 0;             // first byte of the rows (after the row lengths)
  std::vector<uint16_t> row_lengths;  // code 1 only
  uint64_t data_size = 0;            // packed (or raw) bytes of all rows
};

struct Record {
  RecordKind kind = RecordKind::kLayer;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  SynthFourCC code = SYNTH_FOURCC_NORM;
  uint8_t opacity = 255;
  // The byte after the opacity: 1 when a plain layer is clipped to the layer
  // below (Photoshop's clipping byte sits there too); older files hold 0.
  uint8_t clipping = 0;
  uint8_t flags = kFlagAlways;
  std::string name;  // UTF-8, up to the first NUL byte of the stored name
  std::vector<Channel> channels;
  bool names_root = false;  // a closing record with no open group
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A layer section read and checked: every record and the place of every
// channel's data. A closing record with no open group only names the root
// group (`names_root`); the records after it are built all the same.
struct Layout {
  int width = 0;
  int height = 0;
  std::vector<Record> records;
  std::string root_name;  // set when a closing record names the root group
  bool has_root_name = false;
};

// Reads the header and the layer section of an open file of `file_size`
// bytes. False with `error` naming the field when anything is out of bounds,
// inconsistent or cut short. Warnings (blend codes the compositing does not
// know, which are kept and drawn as "norm"; names that are not cp932; a
// closing record with no open group) go to the log tagged with `path`, at
// most one of each kind per file.
bool ParseLayout(FILE* fp, uint64_t file_size, const Limits& limits, const char* path, Layout& out,
                 std::string& error);

// True when the code is one of the twelve layer blend modes.
bool IsLayerBlendCode(SynthFourCC code);

// Stored name bytes for a name held in UTF-8: cp932, cut to 255 bytes at a
// character boundary. `lossy` is set when a character became "?".
std::string EncodeName(std::string_view utf8, bool& lossy);
// A stored name (bytes up to the first NUL) as UTF-8; `lossy` as above.
std::string DecodeName(std::string_view stored, bool& lossy);

}  // namespace pvd
