#pragma once
// Two checks on numbers and digit strings. Stateless; thread-safe.

class CXStringHandle {
 public:
  // Decimal digits of |value|: 0 -> 0, -45 -> 2, INT_MIN -> 10.
  static int GetDigit(int value);
  // True when every byte is '0'..'9' (also for ""); false for null.
  static bool IsAllDigitStr(const char* str);
};
