/*
 * Judges whether a 64-bit ELF file is shorter than its own headers claim, by comparing the offsets
 * in its program headers with its size on disk. TruncatedLibraryReason returns an empty string
 * when it finds no shortfall, and also when it cannot judge: the file does not open, or its start
 * is not a readable ELF64 header.
 */
#include "platform/LibraryFile.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace platform {
namespace {

bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

std::string TruncatedLibraryReason(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const auto end = in.tellg();
  if (end < 0) return {};
  const std::uint64_t size = static_cast<std::uint64_t>(end);

  Elf64_Ehdr header;
  if (!ReadAt(in, 0, &header, sizeof header)) return {};
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return {};
  }
  const std::uint64_t table_end = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || table_end > size) return "the file ends inside its program headers";

  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(in, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment, sizeof segment)) {
      return "the file ends inside its program headers";
    }
    if (segment.p_type != PT_LOAD) continue;
    // The subtraction runs only once p_offset <= size, so it cannot wrap as p_offset + p_filesz
    // could. With size 1000, offset 900 and filesz 200, 200 > 100 reports a cut.
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return "the file is cut short: its code and data reach beyond its " + std::to_string(size) + " bytes";
    }
  }
  return {};
}

}  // namespace platform
