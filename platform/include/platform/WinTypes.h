#pragma once
// Plain records that the engine's interfaces share with its callers. Fields are
// 32-bit as the stored files and update records expect.

#include <cstdint>

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct POINT {
  int32_t x;
  int32_t y;
};

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
