#pragma once
// Reads an 8-bit RGB Photoshop document (version 1) into a PsdDocument.
//
// The reader distrusts the file: every count, length, rectangle and nesting
// level is checked against the file size and fixed limits before anything is
// allocated; channel data is read by the lengths the file gives, so channels
// this system does not use (extra alpha channels, a second mask) are skipped
// without putting the reader out of step; bytes of a plane the file does
// not reach are 0, never left unset. A file it
// cannot read yields false with the reason in `result` (kUnsupported for
// documents outside 8-bit RGB, kMalformed for damaged ones); nothing throws
// out of these functions.
//
// One call per file on any thread; no shared state.

#include <cstdint>
#include <string>

#include "PsdDocument.h"
#include "PsdReadError.h"

namespace psd {

enum class PsdMergedImage {
  kAlways,         // read the composed picture as well (a failure there fails the read)
  kWhenNoLayers,   // read it only when the file has no layer records
};

// Takes a document's records while the reader reads them, so that the pixels
// of all layers need not be held at once. Called on the reading thread.
class PsdRecordSink {
 public:
  virtual ~PsdRecordSink() = default;
  // The canvas size, before any record. False stops the read.
  virtual bool Begin(int32_t width, int32_t height) = 0;
  // Each record that enters the document, in file order, with its planes
  // and mask read. The record then enters `doc` without its colour and
  // transparency planes (the reader reuses their storage for the next
  // record). False stops the read.
  virtual bool Take(PsdLayerRecord& record) = 0;
};

struct PsdReadOptions {
  PsdMergedImage merged = PsdMergedImage::kAlways;
  PsdRecordSink* sink = nullptr;  // not owned; null: every record keeps its planes
};

// `doc` is replaced; on failure it holds whatever was read so far.
bool ReadPsdFile(const std::string& path, PsdDocument& doc, PsdReadResult& result,
                 const PsdReadOptions& options = {});
// The same over an open file (reads from its start; does not close it).
// `name` only labels the log records.
bool ReadPsdStream(FILE* fp, const std::string& name, PsdDocument& doc, PsdReadResult& result,
                   const PsdReadOptions& options = {});

}  // namespace psd
