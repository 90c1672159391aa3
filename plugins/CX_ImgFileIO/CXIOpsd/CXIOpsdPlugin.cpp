// The Photoshop file-format plug-in's exports. The engine loads the library
// for each call and unloads it afterwards, so nothing here keeps state.

#include <cstddef>
#include <cstring>

#include "canvex/CXPluginExports.h"

namespace {

constexpr char kFilter[] = "PhotoShop(*.psd)|*.psd;*.PSD";

}  // namespace

extern "C" {

int GetCXModule_ID() { return CX_MODULE_ID_IMG_FILE_IO; }

// Copies the file-dialog filter, cut to fit `size` bytes with its terminator.
void CXIO_GetFilter(char* filter, std::size_t size) {
  if (filter == nullptr || size == 0) return;
  size_t n = std::strlen(kFilter);
  if (n >= size) n = size - 1;
  std::memcpy(filter, kFilter, n);
  filter[n] = '\0';
}

}  // extern "C"
