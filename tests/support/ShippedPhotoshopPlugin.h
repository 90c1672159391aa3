#pragma once
// A start folder holding the Photoshop plug-in as the program ships it, so
// an engine started there opens and saves .psd files like the program does.
#include <filesystem>

inline std::filesystem::path StartFolderWithPhotoshopPlugin(const std::filesystem::path& parent) {
  namespace fs = std::filesystem;
  const fs::path start = parent / "start";
  const fs::path formats = start / "data" / "img_file_io_dll";
  fs::create_directories(formats);
  fs::copy_file(fs::path(CX_RUN_DIR) / "data" / "img_file_io_dll" / "CXIOpsd.so", formats / "CXIOpsd.so");
  return start;
}
