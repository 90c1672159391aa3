#pragma once
// Reads an 8-bit RGB Photoshop document (version 1) into a PsdDocument.
//
// The reader distrusts the file: every count, length, rectangle and nesting
// level is checked against the file size and fixed limits before anything is
// allocated; channel data is read by the lengths the file gives, so channels
// this system does not use (extra alpha channels, a second mask) are skipped
// without putting the reader out of step; planes start zeroed. A file it
// cannot read yields false with the reason in `result` (kUnsupported for
// documents outside 8-bit RGB, kMalformed for damaged ones); nothing throws
// out of these functions.
//
// One call per file on any thread; no shared state.

#include <string>

#include "PsdDocument.h"
#include "PsdReadError.h"

namespace psd {

enum class PsdMergedImage {
  kAlways,         // read the composed picture as well (a failure there fails the read)
  kWhenNoLayers,   // read it only when the file has no layer records
};

struct PsdReadOptions {
  PsdMergedImage merged = PsdMergedImage::kAlways;
};

// `doc` is replaced; on failure it holds whatever was read so far.
bool ReadPsdFile(const std::string& path, PsdDocument& doc, PsdReadResult& result,
                 const PsdReadOptions& options = {});
// The same over an open file (reads from its start; does not close it).
// `name` only labels the log records.
bool ReadPsdStream(FILE* fp, const std::string& name, PsdDocument& doc, PsdReadResult& result,
                   const PsdReadOptions& options = {});

}  // namespace psd
