#pragma once
// Builds small Photoshop brush files from the published layout, for tests and
// fuzz seeds (no version 1 or 2 files are publicly available).

#include <cstdint>
#include <string>
#include <vector>

struct Bytes {
  std::vector<uint8_t> v;
  Bytes& be16(int x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Bytes& be32(uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    return *this;
  }
  Bytes& le16(int x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
    return *this;
  }
  Bytes& le32(uint32_t x) {
    for (int s = 0; s < 32; s += 8) v.push_back(static_cast<uint8_t>(x >> s));
    return *this;
  }
  Bytes& u8(int x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Bytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  Bytes& append(const std::vector<uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& ascii(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
};

struct AbrPicture {
  int top = 0, left = 0, width = 1, height = 1;
  int bits = 8;
  bool packbits = false;
  std::vector<uint8_t> pixels;  // rows of width * bits / 8 bytes
  std::vector<uint8_t> trailing_packets;  // PackBits packets added to the last row
};

// A test picture: a filled disc-like pattern, non-zero in the middle.
AbrPicture MakePicture(int width, int height, int top = 0, int left = 0);

// Bounds, depth, compression and pixel data (PackBits as literal runs).
std::vector<uint8_t> PictureBlock(const AbrPicture& p);

// A sampled (type 2) record of a version 1 or 2 file, with a UCS-2 name in
// version 2.
std::vector<uint8_t> SampledRecordV12(int version, const AbrPicture& p, const std::u16string& name = u"Brush");
// A record of another type, with `body_size` bytes of body.
std::vector<uint8_t> OtherRecordV12(int type, size_t body_size);
std::vector<uint8_t> FileV12(int version, int count, const std::vector<std::vector<uint8_t>>& records);

// One sample of a version 6 "samp" section (length field included, padded).
std::vector<uint8_t> SampleV6(int sub_version, const AbrPicture& p);
// A version 6 file: the header, a "desc" section and the "samp" section.
std::vector<uint8_t> FileV6(int sub_version, const std::vector<std::vector<uint8_t>>& samples,
                            bool with_samp = true);
