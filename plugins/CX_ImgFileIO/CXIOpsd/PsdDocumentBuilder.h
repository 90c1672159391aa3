#pragma once
// Between the Photoshop model (PsdDocument) and the engine's document.
//
// BuildImgFile fills an empty, uninitialised document from the model: the
// canvas, layers and groups in the model's order, each layer's user mask as
// an alpha-mask ("amsk") layer directly above it, or, without any layer, the
// merged image as one layer. It runs on the GUI thread before the document
// is shown and records no history (the caller adds the load's one entry).
// The layers' planes are released from `doc` as they move into the
// document, so a large file is not held twice.
//
// CollectPsdDocument builds the model from a document: one record per layer
// and group (groups as divider, children, own record), alpha-mask layers as
// the user mask of the item below them, and the layers composed over
// transparency as the merged image. It runs one update cycle on the calling
// thread first, so the layer images are current.

#include <memory>
#include <string>

#include "PsdDocument.h"

class ImgFile;

namespace psd {

bool BuildImgFile(PsdDocument& doc, const std::shared_ptr<ImgFile>& file, std::string* error);
bool CollectPsdDocument(const std::shared_ptr<ImgFile>& file, PsdDocument& doc, std::string* error);

}  // namespace psd
