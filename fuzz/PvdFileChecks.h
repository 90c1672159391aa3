#pragma once
// Reads bytes as a native layered document with small bounds and checks what
// comes out: a refused file leaves the document uninitialised; a loaded one
// holds a consistent tree whose layers cover the canvas, saves, and reads
// back to the same tree. Aborts on any violation. Used by fuzz_pvd and by the
// corpus test of the normal build.

#include <cstddef>
#include <cstdint>

// With round_trip, a loaded document is also saved and read back (slow: the
// writer syncs the file to disk).
void CheckPvdFile(const uint8_t* data, std::size_t size, bool round_trip);
