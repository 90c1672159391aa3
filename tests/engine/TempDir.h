#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadAllBytes(const std::string& path);
void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// When CX_SEED_CORPUS_DIR is set, stores bytes a test wrote or read as a seed
// file "<corpus>/<seed_name>" below it (the fuzz targets' seed corpus is made
// this way); otherwise does nothing.
void SaveSeed(const char* corpus, const char* seed_name, const std::vector<uint8_t>& bytes);
