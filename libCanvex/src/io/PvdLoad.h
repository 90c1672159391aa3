#pragma once
// The native reader with its bounds as a parameter (the public entry point
// uses the defaults; the fuzz target lowers them). GUI thread.

#include <memory>

#include "io/PvdFormat.h"

class ImgFile;

namespace pvd {

bool LoadDocument(const char* path, const std::shared_ptr<ImgFile>& file, const Limits& limits);

}  // namespace pvd
