// Reads arbitrary bytes as a Photoshop document through an in-memory file;
// whatever is read must hold together (planes of their rectangles' sizes).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "PsdReader.h"

namespace {

void CheckPlane(const psd::PsdPlane& p, int64_t w, int64_t h) {
  if (p.width != w || p.height != h || p.data.size() != static_cast<size_t>(w * h)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("psd", 0);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  FILE* fp = fdopen(dup(fd), "rb");
  if (!fp) std::abort();
  psd::PsdDocument doc;
  psd::PsdReadResult result;
  bool ok = psd::ReadPsdStream(fp, "fuzz", doc, result);
  std::fclose(fp);
  if (!ok) {
    if (result.message.empty()) std::abort();
    return 0;
  }
  for (const psd::PsdLayerRecord& rec : doc.records) {
    if (rec.kind != psd::PsdRecordKind::kLayer || rec.rect.IsEmpty()) continue;
    for (const psd::PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
      CheckPlane(*p, rec.rect.Width(), rec.rect.Height());
    }
    if (rec.mask && !rec.mask->rect.IsEmpty()) {
      CheckPlane(rec.mask->plane, rec.mask->rect.Width(), rec.mask->rect.Height());
    }
  }
  return 0;
}
