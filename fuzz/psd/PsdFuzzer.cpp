// Reads arbitrary bytes as a Photoshop document through an in-memory file;
// whatever is read must hold together (planes of their rectangles' sizes).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "PsdReader.h"

namespace {

void CheckPlane(const psd::PsdPlane& p, int64_t w, int64_t h) {
  if (p.width != w || p.height != h || p.data.size() != static_cast<size_t>(w * h)) std::abort();
}

void CheckRecord(const psd::PsdLayerRecord& rec) {
  if (rec.kind == psd::PsdRecordKind::kLayer && !rec.rect.IsEmpty()) {
    for (const psd::PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
      CheckPlane(*p, rec.rect.Width(), rec.rect.Height());
    }
  }
  if (rec.mask && !rec.mask->rect.IsEmpty()) {
    CheckPlane(rec.mask->plane, rec.mask->rect.Width(), rec.mask->rect.Height());
  }
}

// Reading with a sink reuses plane storage from one record to the next; every
// byte handed over is read, so a sanitizer sees any that was never written.
class CheckingSink : public psd::PsdRecordSink {
 public:
  bool Begin(int32_t, int32_t) override { return true; }
  bool Take(psd::PsdLayerRecord& rec) override {
    CheckRecord(rec);
    unsigned sum = 0;
    for (const psd::PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
      for (uint8_t b : p->data) sum += b;
    }
    sink_sum += sum;
    return true;
  }
  unsigned sink_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* fp = fdopen(dup(FuzzInputFd(data, size)), "rb");
  if (!fp) std::abort();
  psd::PsdDocument doc;
  psd::PsdReadResult result;
  bool ok = psd::ReadPsdStream(fp, "fuzz", doc, result);
  if (!ok && result.message.empty()) std::abort();
  if (ok) {
    for (const psd::PsdLayerRecord& rec : doc.records) CheckRecord(rec);
  }
  CheckingSink sink;
  psd::PsdReadOptions options;
  options.sink = &sink;
  const bool streamed = psd::ReadPsdStream(fp, "fuzz", doc, result, options);
  std::fclose(fp);
  if (streamed != ok) std::abort();
  [[maybe_unused]] static volatile unsigned keep;
  keep = sink.sink_sum;
  return 0;
}
