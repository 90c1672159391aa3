#pragma once
// Bytes that are no text of any kind, the same for a given seed on every run:
// what a user file looks like after something else wrote over it.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string NoiseBytes(std::size_t count, uint32_t seed) {
  std::string noise;
  noise.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>(seed >> 24);
  }
  return noise;
}
