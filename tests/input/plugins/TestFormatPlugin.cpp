// A file-format plug-in for the format manager's tests. It writes its own
// name into the file and reads back only files that start with it, without
// touching the document. CX_TEST_* definitions leave out exports.
#include <cstdio>
#include <cstring>
#include <memory>

#include "canvex/CXPluginExports.h"

namespace {

[[maybe_unused]] const char* Filter() {
  const char* name = CX_TEST_NAME;
  if (std::strcmp(name, "PsdLike") == 0) return "PhotoShop(*.psd)|*.psd;*.PSD";
  if (std::strcmp(name, "Targa") == 0) return "Targa(*.tga)|*.tga;";
  if (std::strcmp(name, "ZAlsoPsd") == 0) return "Another PSD(*.psd)|*.psd";
  if (std::strcmp(name, "NoBar") == 0) return "Bare patterns *.nb";
  return "No loading(*.nl)|*.nl";
}

}  // namespace

extern "C" {

int GetCXModule_ID() { return CX_MODULE_ID_IMG_FILE_IO; }

#ifndef CX_TEST_NO_GET_FILTER
void CXIO_GetFilter(char* dst, std::size_t size) { std::snprintf(dst, size, "%s", Filter()); }
#endif

#ifndef CX_TEST_NO_LOAD
bool CXIO_LoadImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  if (!file) return false;
  FILE* fp = std::fopen(path, "rb");
  if (fp == nullptr) return false;
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, fp);
  std::fclose(fp);
  return n > 0 && std::strcmp(buf, CX_TEST_NAME) == 0;
}
#endif

bool CXIO_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  if (!file) return false;
  FILE* fp = std::fopen(path, "wb");
  if (fp == nullptr) return false;
  const bool ok = std::fputs(CX_TEST_NAME, fp) >= 0;
  return std::fclose(fp) == 0 && ok;
}
}
