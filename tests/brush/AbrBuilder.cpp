/*
 * Assembles brush files from the inside out as big-endian bytes: a picture block is wrapped in a
 * record or sample, and those are concatenated behind a file header. Lengths come from finished
 * inner buffers, so the inner layer must be complete before the outer one is written. Versions and
 * counts go in as given, which lets a caller build a file whose header contradicts its contents.
 */
#include "AbrBuilder.h"

#include <algorithm>

AbrPicture MakePicture(int width, int height, int top, int left) {
  AbrPicture p;
  p.top = top;
  p.left = left;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height);
  // Values stay within 40 to 239, so no pixel is zero; x 2, y 1 gives 14 + 13 + 40 = 67.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x * 7 + y * 13) % 200 + 40);
  return p;
}

std::vector<uint8_t> PictureBlock(const AbrPicture& p) {
  Bytes b;
  b.be32(p.top).be32(p.left).be32(p.top + p.height).be32(p.left + p.width);
  b.be16(p.bits).u8(p.packbits ? 1 : 0);
  const size_t row = static_cast<size_t>(p.width) * (p.bits / 8);
  if (!p.packbits) return b.append(p.pixels).v;
  // Literal runs of at most 128 bytes per row.
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> enc;
    for (size_t x = 0; x < row; x += 128) {
      size_t n = std::min<size_t>(128, row - x);
      // A PackBits header of n - 1 announces n literal bytes: a 130-byte row becomes 127 plus 128
      // bytes, then 1 plus 2 bytes.
      enc.push_back(static_cast<uint8_t>(n - 1));
      enc.insert(enc.end(), p.pixels.begin() + y * row + x, p.pixels.begin() + y * row + x + n);
    }
    rows.push_back(enc);
  }
  // Added before the length table is written, so the last row's entry counts these packets too.
  if (!rows.empty()) rows.back().insert(rows.back().end(), p.trailing_packets.begin(), p.trailing_packets.end());
  for (const auto& r : rows) b.be16(static_cast<int>(r.size()));
  for (const auto& r : rows) b.append(r);
  return b.v;
}

std::vector<uint8_t> SampledRecordV12(int version, const AbrPicture& p, const std::u16string& name) {
  Bytes body;
  body.be32(0).be16(25);  // misc, spacing
  if (version == 2) {
    body.be32(static_cast<uint32_t>(name.size()));
    for (char16_t c : name) body.be16(c);
  }
  body.u8(1);                                   // antialiasing
  body.be16(p.top).be16(p.left).be16(p.top + p.height).be16(p.left + p.width);  // short bounds
  body.append(PictureBlock(p));
  Bytes rec;
  rec.be16(2).be32(static_cast<uint32_t>(body.v.size())).append(body.v);
  return rec.v;
}

std::vector<uint8_t> OtherRecordV12(int type, size_t body_size) {
  Bytes rec;
  rec.be16(type).be32(static_cast<uint32_t>(body_size)).zeros(body_size);
  return rec.v;
}

std::vector<uint8_t> FileV12(int version, int count, const std::vector<std::vector<uint8_t>>& records) {
  Bytes f;
  f.be16(version).be16(count);
  for (const auto& r : records) f.append(r);
  return f.v;
}

std::vector<uint8_t> SampleV6(int sub_version, const AbrPicture& p) {
  Bytes body;
  body.zeros(sub_version == 1 ? 47 : 301).append(PictureBlock(p));
  Bytes s;
  // The length excludes the padding. The field itself takes four bytes, so padding the whole also
  // aligns the body: 383 bytes get one zero.
  s.be32(static_cast<uint32_t>(body.v.size())).append(body.v);
  while (s.v.size() % 4) s.u8(0);
  return s.v;
}

std::vector<uint8_t> FileV6(int sub_version, const std::vector<std::vector<uint8_t>>& samples, bool with_samp) {
  Bytes f;
  f.be16(6).be16(sub_version);
  f.ascii("8BIMdesc").be32(6).ascii("abcdef");
  if (with_samp) {
    Bytes section;
    for (const auto& s : samples) section.append(s);
    f.ascii("8BIMsamp").be32(static_cast<uint32_t>(section.v.size())).append(section.v);
  }
  f.ascii("8BIMpatt").be32(0);
  return f.v;
}
