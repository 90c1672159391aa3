#pragma once
// One input's bytes as a file in memory, for readers that take a FILE* or a
// path (/proc/self/fd/<fd>). The file is made once per process and refilled
// for each input; single-threaded use, as libFuzzer runs its inputs.

#include <cstddef>
#include <cstdint>

// The descriptor of the file holding exactly `size` bytes of `data`.
int FuzzInputFd(const uint8_t* data, std::size_t size);
