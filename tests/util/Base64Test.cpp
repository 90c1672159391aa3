#include "canvex/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes, size_t* ret = nullptr) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\x7F');
  size_t r = encode_base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           out.data());
  if (ret) *ret = r;
  EXPECT_EQ(out.back(), '\0');  // the NUL is the last byte of the buffer
  out.pop_back();
  return out;
}

TEST(Base64, EncodeTable) {
  struct Case {
    std::string in;
    const char* out;
    size_t ret;
  };
  // RFC 4648 test vectors, and the return value that counts full groups only.
  const Case cases[] = {
      {"", "", 0},           {"f", "Zg==", 0},         {"fo", "Zm8=", 0},
      {"foo", "Zm9v", 4},    {"foob", "Zm9vYg==", 4},  {"fooba", "Zm9vYmE=", 4},
      {"foobar", "Zm9vYmFy", 8},
      {std::string("\xFB\xFF\x00", 3), "+/8A", 4},
  };
  for (const Case& c : cases) {
    size_t ret = 99;
    EXPECT_EQ(Encode(c.in, &ret), c.out);
    EXPECT_EQ(ret, c.ret) << c.out;
  }
}

TEST(Base64, DecodeTable) {
  struct Case {
    const char* in;
    bool ok;
    std::string out;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9vYmFy", true, "foobar"},
      {"+/8A", true, std::string("\xFB\xFF\x00", 3)},
      // Hostile or malformed texts.
      {"Zm9v YmFy", false, ""},   // blank
      {"Zm9v\nYmFy", false, ""},  // line break
      {"Zm9", false, ""},         // length not a multiple of 4
      {"Z", false, ""},
      {"Zg=", false, ""},
      {"Zg==Zg==", false, ""},    // padding before the last group
      {"Z===", false, ""},        // too much padding
      {"====", false, ""},
      {"Zm=v", false, ""},        // a character after "="
      {"Zm9-", false, ""},        // URL alphabet is not this one
      {"Zm9\x80", false, ""},     // high byte
  };
  for (const Case& c : cases) {
    unsigned char buf[16];
    size_t len = 12345;
    bool ok = decode_base64(c.in, buf, sizeof(buf), &len);
    EXPECT_EQ(ok, c.ok) << c.in;
    if (ok) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), c.out) << c.in;
    } else {
      EXPECT_EQ(len, 12345u) << c.in;
    }
  }
}

TEST(Base64, DecodeNeverWritesPastCapacity) {
  // "foobar" needs 6 bytes; every smaller capacity fails without touching
  // the guard bytes after it.
  for (size_t cap = 0; cap < 6; ++cap) {
    std::vector<unsigned char> buf(cap + 8, 0xAA);
    size_t len = 0;
    EXPECT_FALSE(decode_base64("Zm9vYmFy", buf.data(), cap, &len)) << cap;
    for (size_t i = cap; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xAA) << cap;
  }
  unsigned char exact[6];
  size_t len = 0;
  EXPECT_TRUE(decode_base64("Zm9vYmFy", exact, 6, &len));
  EXPECT_EQ(len, 6u);
  EXPECT_TRUE(decode_base64("", nullptr, 0, &len));
  EXPECT_EQ(len, 0u);
  EXPECT_FALSE(decode_base64(nullptr, exact, 6, &len));
  EXPECT_FALSE(decode_base64("Zg==", exact, 6, nullptr));
}

TEST(Base64, RandomRoundTrip) {
  std::mt19937 rng(1234);
  for (size_t n = 0; n < 200; ++n) {
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::string text = Encode(data);
    std::vector<unsigned char> back(n + 1);
    size_t len = 0;
    ASSERT_TRUE(decode_base64(text.c_str(), back.data(), n, &len)) << n;
    ASSERT_EQ(len, n);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(back.data()), n), data);
  }
}

}  // namespace
