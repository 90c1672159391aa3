#pragma once
// Tests that write or read interesting files also feed the fuzz targets' seed
// corpus: when CX_SEED_CORPUS_DIR is set, the bytes are stored as
// "<CX_SEED_CORPUS_DIR>/<corpus>/<seed_name>"; otherwise nothing happens.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "TempDir.h"

inline void SaveSeed(const char* corpus, const char* seed_name, const std::vector<uint8_t>& bytes) {
  const char* root = std::getenv("CX_SEED_CORPUS_DIR");
  if (root == nullptr || *root == '\0') return;
  const std::filesystem::path dir = std::filesystem::path(root) / corpus;
  std::filesystem::create_directories(dir);
  WriteAllBytes((dir / seed_name).string(), bytes);
}
