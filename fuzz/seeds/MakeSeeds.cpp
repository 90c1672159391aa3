// Writes the painter-document seeds (SeedDocuments.h) of fuzz_pvd and of the
// Photoshop targets into <corpus root>/pvd/ and <corpus root>/psd/, each
// through the writer the program saves with.
#include <cstdio>
#include <filesystem>
#include <string>

#include "PsdDocumentBuilder.h"
#include "PsdWriter.h"
#include "SeedDocuments.h"
#include "canvex/CXIOPvd.h"

namespace fs = std::filesystem;

namespace {

// Saves one seed in both formats and prints their sizes. It returns at the first failure, so a
// .pvd can be left without its .psd.
bool WriteSeed(const fs::path& root, const SeedDocument& seed) {
  const fs::path pvd_path = root / "pvd" / (seed.name + ".pvd");
  if (!CXIOPvd_SaveAsImgFile(pvd_path.c_str(), seed.file)) {
    std::fprintf(stderr, "%s: not written\n", pvd_path.c_str());
    return false;
  }
  const fs::path psd_path = root / "psd" / (seed.name + ".psd");
  psd::PsdDocument doc;
  std::string error;
  // The || skips the write when collecting fails, so the message printed comes from the step that
  // failed.
  if (!psd::CollectPsdDocument(seed.file, doc, &error) || !psd::WritePsdFile(psd_path, doc, &error)) {
    std::fprintf(stderr, "%s: %s\n", psd_path.c_str(), error.c_str());
    return false;
  }
  std::printf("%-28s %6ju %6ju\n", seed.name.c_str(), static_cast<uintmax_t>(fs::file_size(pvd_path)),
              static_cast<uintmax_t>(fs::file_size(psd_path)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus root (fuzz/corpus)>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // Errors from making the folders are not checked here; a folder that is missing shows up as a
  // failed write in WriteSeed.
  std::error_code ec;
  fs::create_directories(root / "pvd", ec);
  fs::create_directories(root / "psd", ec);
  std::printf("%-28s %6s %6s\n", "seed", ".pvd", ".psd");
  bool ok = true;
  // The call stands left of && so that it runs for each seed even after a failure; with ok first,
  // one failure would skip the rest.
  for (const SeedDocument& seed : MakeSeedDocuments()) ok = WriteSeed(root, seed) && ok;
  return ok ? 0 : 1;
}
