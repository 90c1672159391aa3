#pragma once
// The in-memory form of an 8-bit RGB Photoshop document, as the reader
// produces it and the writer consumes it. It knows nothing of the engine's
// document model: the plug-in converts between the two.
//
// Records are kept in file order, which is bottom to top. Groups are told by
// two records: a kGroupBegin record (the section divider, below the group's
// children) and a kGroupEnd record (the group's own record, above them, with
// its name, opacity, blend code and hidden flag). The reader guarantees that
// every kGroupEnd closes an earlier kGroupBegin; a kGroupBegin may stay open
// at the end (the group then reaches the top of the stack).
//
// Plain data: copyable, movable, no threads, no hidden ownership.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvex/SynthFourCC.h"

namespace psd {

// Photoshop's own limit on the width and height of a version-1 document.
inline constexpr int32_t kMaxCanvasSide = 30000;
// Deepest group nesting the reader accepts.
inline constexpr int kMaxGroupDepth = 128;

struct PsdRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  int64_t Width() const { return int64_t{right} - left; }
  int64_t Height() const { return int64_t{bottom} - top; }
  bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool operator==(const PsdRect&) const = default;
};

// Allocates like std::allocator, but growing a vector leaves the new bytes
// as they come (no zero pass): for planes whose every byte is written next.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PsdBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// One 8-bit channel, row after row without padding.
struct PsdPlane {
  int32_t width = 0;
  int32_t height = 0;
  PsdBytes data;

  // Sizes the plane and sets every byte to `fill`.
  void Reset(int32_t w, int32_t h, uint8_t fill);
  // Sizes the plane and leaves its bytes undefined: for callers that write
  // every byte before anything reads the plane.
  void SizeForOverwrite(int32_t w, int32_t h);
  uint8_t* Row(int32_t y) { return data.data() + static_cast<size_t>(y) * width; }
  const uint8_t* Row(int32_t y) const { return data.data() + static_cast<size_t>(y) * width; }
  bool operator==(const PsdPlane&) const = default;
};

// One channel packed as the file stores it (PackBits): the packed length of
// every row and the packed rows one after another.
struct PsdPackedChannel {
  std::vector<uint16_t> row_lengths;
  std::vector<uint8_t> bytes;  // grows by whole copies (memmove), row after row

  void Clear() {
    row_lengths.clear();
    bytes.clear();
  }
  bool operator==(const PsdPackedChannel&) const = default;
};

enum class PsdRecordKind {
  kLayer,       // a pixel layer (also adjustment and other non-pixel layers)
  kGroupBegin,  // the section divider that opens a group (going upward)
  kGroupEnd,    // the group's own record, closing it
};

// A layer's user mask: its own rectangle (not necessarily the layer's) and
// the value outside it.
struct PsdUserMask {
  PsdRect rect;
  uint8_t default_color = 0;
  uint8_t flags = 0;  // 0x01 position relative to layer, 0x02 disabled
  PsdPlane plane;     // rect's size

  bool IsDisabled() const { return (flags & 0x02) != 0; }
  bool operator==(const PsdUserMask&) const = default;
};

struct PsdLayerRecord {
  PsdRecordKind kind = PsdRecordKind::kLayer;
  PsdRect rect;
  std::string name;  // UTF-8
  SynthFourCC blend = SYNTH_FOURCC_NORM;
  uint8_t opacity = 255;
  bool hidden = false;
  bool group_open = true;  // kGroupEnd: shown expanded in the layers pane
  bool clipping = false;   // kLayer: clipped to the layer below
  bool transparency_protected = false;  // kLayer: painting keeps its alpha

  // Colour and transparency planes of rect's size (all empty for group
  // records). A record without a transparency channel gets alpha 255.
  PsdPlane red, green, blue, alpha;
  // The same four channels already packed, in the file's order (alpha, red,
  // green, blue), for a writer given them so; the planes are then empty. A
  // save packs each layer as soon as it has it, so that it never holds the
  // planes of more than one layer.
  std::vector<PsdPackedChannel> packed;
  // Layers and kGroupEnd records may carry a user mask.
  std::optional<PsdUserMask> mask;

  bool operator==(const PsdLayerRecord&) const = default;
};

struct PsdDocument {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<PsdLayerRecord> records;

  // The composed picture the file carries, canvas-sized; empty planes when
  // it was not read. merged_alpha is 255 everywhere for a file without a
  // transparency channel.
  PsdPlane merged_red, merged_green, merged_blue, merged_alpha;
  // Or the merged image already packed as the file stores it (red, green,
  // blue, alpha; see PackMergedRows), with the planes empty.
  std::vector<PsdPackedChannel> merged_packed;
  bool HasMergedImage() const { return !merged_red.data.empty(); }
};

}  // namespace psd
