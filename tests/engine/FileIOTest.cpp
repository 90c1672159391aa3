/*
 * Pins down the byte layout and the failure behaviour of the binary read and write helpers, using
 * real files in a temporary folder. One test compares written bytes with a literal list, another
 * reads values back in the order they were written, since the stream holds no type tags. The rest
 * force short reads, failed writes and an overlong string, and check which exception comes out.
 * The caller opens and closes the stream throughout, also after a helper has thrown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/CXFileIO.h"

namespace {

// Takes ints so that hex values and character literals mix in one list without narrowing errors;
// each is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(FileIO, WritesLittleEndianWithoutPadding) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  WriteInt16(fp, 2);
  WriteInt32(fp, -2);
  WriteInt16(fp, 0x12345);  // only the low 16 bits are stored
  WriteDouble(fp, 1.0);
  WriteChars(fp, 3, "abc");
  WriteString16(fp, "xy");
  std::fclose(fp);
  // -2 is stored as FE FF FF FF, 0x12345 as 45 23, and 1.0 (0x3FF0000000000000) ends in F0 3F. The
  // string is its 16-bit length, 02 00, then the text with no terminator.
  EXPECT_EQ(ReadAllBytes(path),
            Bytes({0x02, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                   'a', 'b', 'c', 0x02, 0x00, 'x', 'y'}));
}

TEST(FileIO, ReadsBackWhatWasWritten) {
  TempDir dir;
  const std::string path = dir.File("b.bin");
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  for (int32_t v : ints) WriteInt32(fp, v);
  WriteInt16(fp, 65535);
  // Has the same low 16 bits as 65535, so both come back as 65535 from the unsigned reader.
  WriteInt16(fp, -1);
  const double doubles[] = {0.0, -0.0, 0.5, -123.25, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::denorm_min()};
  for (double v : doubles) WriteDouble(fp, v);
  // The longest text a 16-bit length can describe.
  const std::string long_text(65535, 'q');
  WriteString16(fp, long_text);
  WriteString16(fp, "");
  WriteChars(fp, 4, "wxyz");
  std::fclose(fp);

  fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  for (int32_t v : ints) EXPECT_EQ(ReadInt32(fp), v);
  EXPECT_EQ(ReadUInt16(fp), 65535);
  EXPECT_EQ(ReadUInt16(fp), 65535);
  for (double v : doubles) {
    const double r = ReadDouble(fp);
    // -0.0 == 0.0 holds, so only the sign bit shows a lost minus.
    EXPECT_EQ(std::signbit(r), std::signbit(v));
    EXPECT_EQ(r, v);
  }
  EXPECT_EQ(ReadString16(fp), long_text);
  EXPECT_EQ(ReadString16(fp), "");
  // Filled with '#' so that the comparison passes only if ReadChars puts a terminator after the 4
  // characters; the buffer needs one byte more than the count.
  char buf[5] = {'#', '#', '#', '#', '#'};
  ReadChars(fp, 4, buf);
  EXPECT_STREQ(buf, "wxyz");
  std::fclose(fp);
}

// Each reader, started on a file that holds one byte too few, must raise the
// failure with exactly "fread".
TEST(FileIO, ShortReadRaisesFread) {
  TempDir dir;
  struct Case {
    std::vector<uint8_t> bytes;
    void (*read)(FILE*);
  };
  const Case cases[] = {
      {Bytes({1, 2, 3}), [](FILE* f) { ReadInt32(f); }},
      {Bytes({1}), [](FILE* f) { ReadUInt16(f); }},
      {Bytes({1, 2, 3, 4, 5, 6, 7}), [](FILE* f) { ReadDouble(f); }},
      {Bytes({'a', 'b'}), [](FILE* f) { char b[4]; ReadChars(f, 3, b); }},
      {Bytes({3, 0, 'a', 'b'}), [](FILE* f) { ReadString16(f); }},
      {Bytes({}), [](FILE* f) { ReadString16(f); }},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("short.bin");
    WriteAllBytes(path, c.bytes);
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    try {
      c.read(fp);
      ADD_FAILURE() << "no exception for " << c.bytes.size() << " bytes";
    } catch (const CXFileIOException& e) {
      EXPECT_STREQ(e.what(), "fread");
    }
    std::fclose(fp);
  }
}

TEST(FileIO, ShortWriteRaisesFwrite) {
  FILE* fp = std::fopen("/dev/full", "wb");
  ASSERT_NE(fp, nullptr);
  // Without a buffer the device's refusal reaches the write call itself; buffered, such small
  // writes would appear to succeed until the flush.
  std::setvbuf(fp, nullptr, _IONBF, 0);
  const std::vector<void (*)(FILE*)> writes = {
      [](FILE* f) { WriteInt32(f, 1); },     [](FILE* f) { WriteInt16(f, 1); },
      [](FILE* f) { WriteDouble(f, 1.0); },  [](FILE* f) { WriteChars(f, 2, "ab"); },
      [](FILE* f) { WriteString16(f, "a"); },
  };
  for (auto write : writes) {
    try {
      write(fp);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {  // catchable by its base too
      EXPECT_STREQ(e.what(), "fwrite");
    }
  }
  std::fclose(fp);
}

TEST(FileIO, OverlongStringIsRefusedBeforeWriting) {
  TempDir dir;
  const std::string path = dir.File("long.bin");
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  EXPECT_THROW(WriteString16(fp, std::string(65536, 'x')), std::length_error);
  std::fclose(fp);
  // Checked after the close, which would have flushed a length written before the throw.
  EXPECT_TRUE(ReadAllBytes(path).empty());
}

}  // namespace
