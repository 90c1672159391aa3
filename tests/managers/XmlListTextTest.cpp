/*
 * Checks the text helpers of the XML lists: strict decimal parsing into 32 bits, escaping of
 * attribute values, and turning names that may be cp932 into UTF-8.
 */
#include "engine/XmlListText.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

using namespace cx::xmllist;

TEST(XmlListText, ParseInt32IsStrict) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"-1", true, -1},
      {"+7", true, 7},          {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
      {"-2147483649", false, 0}, {"4294967295", false, 0},
      {"99999999999999999999", false, 0}, {"0x10", false, 0},
      {" 1", false, 0},         {"1 ", false, 0},
      {"", false, 0},           {"-", false, 0},
      {"1e3", false, 0},        {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // The preset value shows that a refused text leaves the output alone: "2147483648" is one past
    // INT32_MAX, so v must still be 12345.
    int32_t v = 12345;
    EXPECT_EQ(ParseInt32(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
  EXPECT_FALSE(ParseInt32(nullptr, nullptr));
}

TEST(XmlListText, EscapeCoversQuotesMarkupAndControls) {
  EXPECT_EQ(EscapeAttribute("a\"b&c<d>e"), "a&quot;b&amp;c&lt;d&gt;e");
  EXPECT_EQ(EscapeAttribute("t\tn\n"), "t&#x9;n&#xA;");
  EXPECT_EQ(EscapeAttribute("色 'x'"), "色 'x'");
}

TEST(XmlListText, NamesFromOlderListsBecomeUtf8) {
  EXPECT_EQ(NameFromList("plain"), "plain");
  EXPECT_EQ(NameFromList("赤"), "赤");
  EXPECT_EQ(NameFromList("\x90\xD4"), "赤");  // cp932
  // 0xFF cannot occur in UTF-8, so it has to be replaced or dropped; only the validity of the
  // result is pinned, not its characters.
  EXPECT_TRUE(platform::IsValidUtf8(NameFromList("\x90\xD4\xFF")));
}
