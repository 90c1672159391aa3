#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

using platform::Cp932ToUtf8;
using platform::Utf8ToCp932;

TEST(TextEncoding, JapaneseRoundTrip) {
  struct Case {
    const char* utf8;
    const char* cp932;
  };
  const Case cases[] = {
      {"レイヤー1", "\x83\x8C\x83\x43\x83\x84\x81\x5B\x31"},
      {"G補正8", "G\x95\xE2\x90\xB3\x38"},
      // The trail bytes of both characters are 0x5C, the "\\" of ASCII.
      {"表ソ", "\x95\x5C\x83\x5C"},
      {"plain ascii", "plain ascii"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string cp, back;
    EXPECT_TRUE(Utf8ToCp932(c.utf8, cp)) << c.utf8;
    EXPECT_EQ(cp, c.cp932) << c.utf8;
    EXPECT_TRUE(Cp932ToUtf8(cp, back)) << c.utf8;
    EXPECT_EQ(back, c.utf8);
  }
}

TEST(TextEncoding, EmbeddedNulIsKept) {
  std::string in("a\0b", 3);
  EXPECT_EQ(Utf8ToCp932(in), in);
}

TEST(TextEncoding, BytesThatDoNotConvertBecomeQuestionMarks) {
  struct Case {
    std::string in;
    bool from_cp932;
    std::string expected;
  };
  const Case cases[] = {
      {"a\x83", true, "a?"},             // lead byte at the end
      {"a\xFF" "b", true, "a?b"},        // no such byte in cp932
      {"x\xE3\x81", false, "x?"},        // cut UTF-8 character
      {"x\x80y", false, "x?y"},          // stray continuation byte
      {"\xF0\x9F\x98\x80!", false, "?!"},  // emoji: no cp932 form
  };
  for (const Case& c : cases) {
    std::string out;
    bool exact = c.from_cp932 ? Cp932ToUtf8(c.in, out) : Utf8ToCp932(c.in, out);
    EXPECT_FALSE(exact) << c.expected;
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TextEncoding, Utf8Validation) {
  EXPECT_TRUE(platform::IsValidUtf8("レイヤー"));
  EXPECT_TRUE(platform::IsValidUtf8(""));
  EXPECT_FALSE(platform::IsValidUtf8("\x95\x5C"));       // cp932 "表"
  EXPECT_FALSE(platform::IsValidUtf8("\xC0\xAF"));       // overlong "/"
  EXPECT_FALSE(platform::IsValidUtf8("\xED\xA0\x80"));   // surrogate
  EXPECT_FALSE(platform::IsValidUtf8("\xE3\x81"));       // cut
}

TEST(TextEncoding, CutNeverSplitsACharacter) {
  struct Case {
    const char* text;
    size_t max;
    const char* cut;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a色", 3, "a"},                      // 色 takes three bytes
      {"a色", 4, "a色"},
      {"ab色", 3, "ab"},
      {"a\xF0\x9F\x8E\xA8" "b", 4, "a"},   // a four-byte character
      {"a\xF0\x9F\x8E\xA8" "b", 5, "a\xF0\x9F\x8E\xA8"},
      {"\xFF\xFE" "b", 2, "\xFF\xFE"},     // bytes that are no character count one each
      {"\x80\x80\x80\x80\x80", 4, "\x80\x80\x80\x80"},
      {"色", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CutUtf8(c.text, c.max), c.cut) << c.text << " " << c.max;
  }
}

}  // namespace
