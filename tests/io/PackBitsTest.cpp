#include "canvex/PackBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in) {
  std::vector<char> out(2 * in.size() + 1);
  unsigned short n = 0xBEEF;
  encode_rle(reinterpret_cast<const char*>(in.data()), static_cast<int>(in.size()), out.data(), &n);
  return Bytes(out.begin(), out.begin() + n);
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Distinct(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i % 251);
  return out;
}

TEST(EncodeRle, ReferenceVectors) {
  const Bytes d200 = Distinct(200);
  struct Case {
    const char* name;
    Bytes in, out;
  } cases[] = {
      {"empty", {}, {}},
      {"one byte", {0x5A}, {0x00, 0x5A}},
      {"130 equal", Repeat(130, 0x33), {0x81, 0x33, 0xFF, 0x33}},
      {"run inside", {1, 2, 2, 2, 3}, {0x00, 1, 0xFE, 2, 0x00, 3}},
      {"no runs", {1, 2, 3, 4, 5}, {0x03, 1, 2, 3, 4, 0x00, 5}},
      {"pair stays literal", {1, 2, 2, 3}, {0x02, 1, 2, 2, 0x00, 3}},
      {"pair at start is a run", {7, 7, 1}, {0xFF, 7, 0x00, 1}},
      {"two distinct", {1, 2}, {0x00, 1, 0x00, 2}},
      {"200 distinct",
       d200,
       Concat({{0x7F}, Bytes(d200.begin(), d200.begin() + 128), {0x46}, Bytes(d200.begin() + 128, d200.begin() + 199),
               {0x00, d200[199]}})},
      {"128 equal", Repeat(128, 9), {0x81, 9}},
      {"129 equal", Repeat(129, 9), {0x81, 9, 0x00, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.name;
  EXPECT_EQ(Encode(d200).size(), 203u);
}

// The encoder's rule written byte by byte: a run packet for two or more
// equal bytes at a packet's start (at most 128), otherwise a literal that
// ends before three equal bytes, at 128 bytes, or before the last byte.
Bytes ScalarEncode(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    size_t r = 1;
    while (r < std::min<size_t>(n - i, 128) && in[i + r] == in[i]) ++r;
    if (r >= 2) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(r)));
      out.push_back(in[i]);
      i += r;
      continue;
    }
    size_t k = 1;
    const size_t left = n - i;
    if (left > 1)
      while (k < 128 && k < left - 1 && !(in[i + k] == in[i + k + 1] && k + 2 < left && in[i + k] == in[i + k + 2]))
        ++k;
    out.push_back(static_cast<uint8_t>(k - 1));
    out.insert(out.end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + k));
    i += k;
  }
  return out;
}

// The encoder compares many bytes at once; its packets are those of the
// byte-by-byte rule wherever a run or a triple starts or a row ends relative
// to the bytes it takes together.
TEST(EncodeRle, SameBytesAsTheByteByByteRule) {
  std::mt19937 rng(17);
  for (size_t len = 1; len <= 300; ++len) {
    for (int style = 0; style < 4; ++style) {
      Bytes in(len);
      for (auto& b : in) b = static_cast<uint8_t>(rng());
      if (style == 1) {
        // One triple or pair at every possible offset of a noisy row.
        const size_t at = rng() % len;
        for (size_t j = at; j < std::min(len, at + 2 + rng() % 2); ++j) in[j] = in[at];
      } else if (style == 2) {
        // Runs of every length, a few values.
        for (auto& b : in) b = static_cast<uint8_t>(rng() % 3);
      } else if (style == 3) {
        // Long runs broken by single bytes, across the 128-byte packet limit.
        for (size_t j = 0; j < len; ++j) in[j] = (j % 140 == 139) ? static_cast<uint8_t>(j) : 9;
      }
      ASSERT_EQ(Encode(in), ScalarEncode(in)) << "length " << len << " style " << style;
    }
  }
}

TEST(EncodeRle, StoresTheLow16BitsOfAnOverlongPackedRow) {
  const Bytes in = Distinct(70000);
  std::vector<char> out(2 * in.size());
  const size_t full = PackBitsEncode(reinterpret_cast<const char*>(in.data()), in.size(), out.data());
  unsigned short n = 0;
  encode_rle(reinterpret_cast<const char*>(in.data()), static_cast<int>(in.size()), out.data(), &n);
  EXPECT_GT(full, 65535u);
  EXPECT_EQ(n, full & 0xFFFF);
  unsigned short zero = 7;
  encode_rle(nullptr, -5, nullptr, &zero);
  EXPECT_EQ(zero, 0);
}

// The log must be running for decode_rle's records to be seen.
class DecodeRle : public testing::Test {
 protected:
  void SetUp() override {
    OutputError::Init("test_packbits", dir_.path().c_str(), LOG_LEVEL_0);
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    OutputError::End();
  }
  // Decodes from an exact-size heap copy into an exact-size heap buffer that
  // starts filled with 0xEE, so ASan sees any access beyond either.
  static int Decode(const Bytes& in, int dst_len, Bytes* out, unsigned int src_len = ~0u) {
    std::unique_ptr<char[]> src(new char[in.size() ? in.size() : 1]);
    if (!in.empty()) std::memcpy(src.get(), in.data(), in.size());
    std::unique_ptr<char[]> dst(new char[dst_len > 0 ? dst_len : 1]);
    std::memset(dst.get(), 0xEE, dst_len > 0 ? dst_len : 1);
    const int r = decode_rle(src.get(), src_len == ~0u ? static_cast<unsigned>(in.size()) : src_len, dst_len, dst.get());
    out->assign(dst.get(), dst.get() + std::max(dst_len, 0));
    return r;
  }
  TempDir dir_;
  std::unique_ptr<LogCapture> log_;
};

TEST_F(DecodeRle, ReferenceVectors) {
  struct Case {
    const char* name;
    Bytes in;
    int dst_len;
    Bytes out;
    int result;
  } cases[] = {
      {"run fits", {0xFE, 0x07}, 3, {7, 7, 7}, 3},
      {"run over", {0xFE, 0x07}, 2, {7, 7}, 2},
      {"skip header", {0x80, 0x00, 0x41}, 1, {0x41}, 1},
      {"short input", {0x02, 0x41, 0x42}, 5, {0x41, 0x42, 0xEE, 0xEE, 0xEE}, 2},
      {"literal and run", {0x01, 1, 2, 0xFD, 9}, 6, {1, 2, 9, 9, 9, 9}, 6},
      {"output full, input left", {0x00, 1, 0x00, 2}, 1, {1}, 2},
      {"literal over output", {0x03, 1, 2, 3, 4, 0x00, 5}, 2, {1, 2}, 4},
      {"run header without value", {0x00, 1, 0xFE}, 4, {1, 0xEE, 0xEE, 0xEE}, 1},
      {"only -128", {0x80, 0x80}, 2, {0xEE, 0xEE}, 0},
      {"zero dst", {0xFE, 1}, 0, {}, 2},
      {"negative dst", {0xFE, 1}, -4, {}, 2},
      {"empty input", {}, 3, {0xEE, 0xEE, 0xEE}, 0},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(c.in, c.dst_len, &out), c.result) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST_F(DecodeRle, LogsRunOverflowAndMissingRunValue) {
  Bytes out;
  Decode({0xFE, 0x07}, 2, &out);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "run over unpack size, 1"), 1u);
  Decode({0x81, 0x07}, 100, &out);
  Decode({0x81, 0x07}, 28, &out);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "run over unpack size, 100"), 1u);
  Decode({0x00, 1, 0xFE}, 4, &out);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "Input buffer exhausted in replicate"), 1u);
  Decode({0x02, 0x41, 0x42}, 5, &out);  // a short literal is no log record
  EXPECT_EQ(log_->Count(LOG_LEVEL_2), 4u);
}

TEST_F(DecodeRle, UsesOnlyTheLow16BitsOfTheInputLength) {
  Bytes out;
  // 0x10003: three bytes count, the rest of the buffer is never read.
  EXPECT_EQ(Decode({0xFE, 0x07, 0x00, 0x09}, 5, &out, 0x10002u), 3);
  EXPECT_EQ(out, (Bytes{7, 7, 7, 0xEE, 0xEE}));
}

TEST_F(DecodeRle, RandomRoundTripsUpTo70000Bytes) {
  std::mt19937 rng(2024);
  for (size_t len : {size_t{1}, size_t{2}, size_t{3}, size_t{127}, size_t{128}, size_t{129}, size_t{255},
                     size_t{1000}, size_t{4097}, size_t{65535}, size_t{70000}}) {
    for (int style = 0; style < 3; ++style) {
      // Runs of random length mixed with noise; style 0 is mostly noise.
      Bytes in;
      while (in.size() < len) {
        const int kind = static_cast<int>(rng() % (style == 0 ? 8 : 3));
        const size_t n = std::min<size_t>(len - in.size(), 1 + rng() % (style == 2 ? 300 : 6));
        const uint8_t b = static_cast<uint8_t>(rng());
        for (size_t i = 0; i < n; ++i) in.push_back(kind == 0 ? b : static_cast<uint8_t>(rng() % (style + 2)));
      }
      std::vector<char> packed(2 * len);
      const size_t full = PackBitsEncode(reinterpret_cast<const char*>(in.data()), len, packed.data());
      ASSERT_LE(full, 2 * len);
      if (full > 0xFFFF) continue;  // does not fit a 16-bit row count
      const Bytes packed_bytes(packed.begin(), packed.begin() + full);
      ASSERT_EQ(Encode(in), packed_bytes);
      Bytes out;
      EXPECT_EQ(Decode(packed_bytes, static_cast<int>(len), &out), static_cast<int>(len)) << len << " " << style;
      ASSERT_EQ(out, in) << len << " " << style;
    }
  }
  EXPECT_EQ(log_->Count(LOG_LEVEL_2), 0u);
}

TEST_F(DecodeRle, TruncatedAndHostileInputStayInBounds) {
  std::mt19937 rng(99);
  Bytes row(3000);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i / 7) % 3 ? rng() : 5);
  const Bytes packed = Encode(row);
  Bytes out;
  for (size_t cut = 0; cut <= packed.size(); cut += 1 + cut / 50) {
    const Bytes part(packed.begin(), packed.begin() + cut);
    Decode(part, static_cast<int>(row.size()), &out);
    // Whatever was produced is a prefix of the row.
    size_t same = 0;
    while (same < out.size() && out[same] == row[same]) ++same;
    for (size_t i = same; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << cut;
  }
  for (int round = 0; round < 2000; ++round) {
    Bytes junk(rng() % 300);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    const int dst_len = static_cast<int>(rng() % 400) - 20;
    const int r = Decode(junk, dst_len, &out);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, std::max<int>(static_cast<int>(junk.size()), std::max(dst_len, 0)));
  }
}

}  // namespace
