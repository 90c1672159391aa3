#pragma once
// Between the Photoshop model (PsdDocument) and the engine's document.
//
// PsdImgFileBuilder fills an empty, uninitialised document from the model
// while the reader reads it (it is the reader's record sink): the canvas,
// layers and groups in the file's order, each layer's user mask as an
// alpha-mask ("amsk") layer directly above it, or, without any layer, the
// merged image as one layer (Finish). Each layer's planes are merged into the
// document as soon as they are read, so a large file is never held whole and
// the reader reuses the planes' storage. It runs on the thread that loads,
// before the document is shown, and records no history (the caller adds the
// load's one entry). After a false result error() says why; the document is
// then half built and to be dropped.
//
// CollectPsdDocument builds the model from a document: one record per layer
// and group (groups as divider, children, own record), alpha-mask layers as
// the user mask of the item below them, and the layers composed over
// transparency as the merged image. Layer pixels and the merged image come
// packed for the writer (PsdLayerRecord::packed, PsdDocument::merged_packed),
// split and packed a band of rows at a time, so the save never holds more
// than one band's planes. It runs one update cycle on the calling thread
// first, so the layer images are current, then reads the tree under its
// lock (one state of the document; painting waits meanwhile, never for the
// disk: the file is written after the lock is let go).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PsdDocument.h"
#include "PsdReader.h"

class ImgFile;
class ImgLayerGroup;

namespace psd {

class PsdImgFileBuilder : public PsdRecordSink {
 public:
  explicit PsdImgFileBuilder(std::shared_ptr<ImgFile> file);
  ~PsdImgFileBuilder() override;

  bool Begin(int32_t width, int32_t height) override;
  bool Take(PsdLayerRecord& record) override;
  // After a successful read: the merged image when no record was taken.
  bool Finish(const PsdDocument& doc);
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* why);

  std::shared_ptr<ImgFile> file_;
  std::vector<std::shared_ptr<ImgLayerGroup>> open_;  // groups being filled, innermost last
  PsdRect area_;                                      // where layers may reach
  int cut_ = 0;                                       // records cut to area_
  int taken_ = 0;
  std::string error_;
};

bool CollectPsdDocument(const std::shared_ptr<ImgFile>& file, PsdDocument& doc, std::string* error);

}  // namespace psd
