/*
 * Checks two string helpers at their edges: counting the decimal digits of an int, and testing
 * that a text holds digits only.
 */
#include "canvex/CXStringHandle.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CXStringHandle, GetDigit) {
  // The sign is not counted and zero has no digits; INT_MIN matters because its negation does not
  // fit an int.
  const std::pair<int, int> cases[] = {{0, 0},        {5, 1},         {-45, 2},  {100, 3},
                                       {99, 2},       {INT_MAX, 10},  {INT_MIN, 10},
                                       {-1000000, 7}};
  for (const auto& [value, digits] : cases) EXPECT_EQ(CXStringHandle::GetDigit(value), digits) << value;
}

TEST(CXStringHandle, IsAllDigitStr) {
  // Empty text passes but null does not.
  EXPECT_TRUE(CXStringHandle::IsAllDigitStr(""));
  EXPECT_TRUE(CXStringHandle::IsAllDigitStr("0123456789"));
  for (const char* s : {"-1", "1.5", " 1", "1a", "\xEF\xBC\x91" /* full-width 1 */, "\x80"}) {
    EXPECT_FALSE(CXStringHandle::IsAllDigitStr(s)) << s;
  }
  EXPECT_FALSE(CXStringHandle::IsAllDigitStr(nullptr));
}

}  // namespace
