#pragma once
// Runs one input through the palette list reader as its file and checks what
// must hold for any input: no crash; a list that does not parse is kept
// byte for byte as "<list>.bak"; and whatever was read survives the write at
// shut-down and a second read unchanged. Aborts on a broken property. Shared
// by the fuzz target and the palette tests.

#include <cstddef>
#include <cstdint>

void CheckPaletteListFile(const uint8_t* data, std::size_t size);
