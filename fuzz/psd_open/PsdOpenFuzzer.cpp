// Opens arbitrary bytes as a Photoshop document the way the plug-in does: the
// records go into an engine document as they are read, then the load's
// history entry runs the first update cycle, which composes the canvas. A
// refused file leaves a message; an opened one has its canvas and one entry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "PsdDocumentBuilder.h"
#include "PsdReader.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Canvases larger than this are stopped at once, so that each input stays
// quick to compose (layers reach at most the canvas's size around it).
constexpr int32_t kMaxSide = 256;

class SmallCanvas : public psd::PsdRecordSink {
 public:
  explicit SmallCanvas(psd::PsdImgFileBuilder& builder) : builder_(builder) {}
  bool Begin(int32_t width, int32_t height) override {
    if (width > kMaxSide || height > kMaxSide) return false;
    return builder_.Begin(width, height);
  }
  bool Take(psd::PsdLayerRecord& rec) override { return builder_.Take(rec); }

 private:
  psd::PsdImgFileBuilder& builder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* fp = fdopen(dup(FuzzInputFd(data, size)), "rb");
  Require(fp != nullptr);
  std::shared_ptr<ImgFile> file = CreateCXImgFile();
  psd::PsdDocument doc;
  psd::PsdReadResult result;
  psd::PsdReadOptions options;
  options.merged = psd::PsdMergedImage::kWhenNoLayers;
  psd::PsdImgFileBuilder builder(file);
  SmallCanvas sink(builder);
  options.sink = &sink;
  const bool read = psd::ReadPsdStream(fp, "fuzz", doc, result, options);
  std::fclose(fp);
  if (!read || !builder.Finish(doc)) {
    Require(!result.message.empty() || !builder.error().empty());
    return 0;
  }
  Require(file->IsInit() && file->GetImgSize() == cv::Size(doc.width, doc.height));
  ImgFileHandle* entry = file->CreateImgFileHandle(IFH_NULL);
  Require(entry != nullptr);
  file->DoImgFileHandle(entry);
  Require(file->GetUndoHandleSize() == 1);
  return 0;
}
