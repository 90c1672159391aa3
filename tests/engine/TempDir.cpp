/*
 * Gives tests a scratch folder that lives as long as its TempDir object, and reads or writes whole
 * files as bytes. SaveSeed also keeps chosen test inputs, in a folder named by an environment
 * variable.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "cx_engine_XXXXXX").string();
  // mkdtemp replaces the six X's in place, so path_ is taken only afterwards.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as empty.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void SaveSeed(const char* corpus, const char* seed_name, const std::vector<uint8_t>& bytes) {
  const char* root = std::getenv("CX_SEED_CORPUS_DIR");
  if (root == nullptr || *root == '\0') return;
  const std::filesystem::path dir = std::filesystem::path(root) / corpus;
  std::filesystem::create_directories(dir);
  WriteAllBytes((dir / seed_name).string(), bytes);
}
