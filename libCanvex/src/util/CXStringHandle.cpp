#include "canvex/CXStringHandle.h"

#include <cstdint>

int CXStringHandle::GetDigit(int value) {
  // Widen first: the absolute value of INT_MIN does not fit an int.
  int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
  int digits = 0;
  while (v > 0) {
    v /= 10;
    ++digits;
  }
  return digits;
}

bool CXStringHandle::IsAllDigitStr(const char* str) {
  if (!str) return false;
  for (; *str; ++str) {
    if (*str < '0' || *str > '9') return false;
  }
  return true;
}
