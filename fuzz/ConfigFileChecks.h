#pragma once
// Runs one input through the key map or parameter register reader as its file
// and checks what must hold for any input: no crash, a damaged file is left as
// it was (and backed up), and what was read survives a write and a re-read.
// Aborts on a broken property. Shared by the fuzz targets and the corpus test.

#include <cstddef>
#include <cstdint>

void CheckKeyMapFile(const uint8_t* data, std::size_t size);
void CheckParamRegisterFile(const uint8_t* data, std::size_t size);
