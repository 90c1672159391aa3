/*
 * Builds test documents through the layer calls, reads their trees back and assembles crafted
 * files byte by byte. AddLayer and AddGroup leave the new node selected, so the order of the calls
 * shapes the tree. Describe and PlainLayers walk that tree from the root group, bottom child
 * first, and go down into groups. For crafted files, Record and SolidChannel make pieces that File
 * joins behind a Header; nothing checks that the pieces agree with each other.
 */
#include "PvdTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "canvex/PackBits.h"

namespace pvdtest {

std::shared_ptr<ImgFile> NewDoc(int w, int h) {
  auto f = CreateCXImgFile();
  f->Init(cv::Size(w, h));
  return f;
}

std::shared_ptr<ImgLayer> AddLayer(const std::shared_ptr<ImgFile>& f, const char* name, RECT rect) {
  auto l = CreateCXImgLayer(f);
  l->Init(&rect);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  l->SetName(name);
  f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  f->SetSelectLayer(l);
  return l;
}

std::shared_ptr<ImgLayerGroup> AddGroup(const std::shared_ptr<ImgFile>& f, const char* name) {
  auto g = CreateCXImgLayerGroup(f);
  RECT rect{0, 0, f->GetImgSize().width, f->GetImgSize().height};
  g->Init(&rect);
  g->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  g->SetName(name);
  f->AddLayer(g);
  f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(g));
  return g;
}

void Enter(const std::shared_ptr<ImgFile>& f, const std::shared_ptr<IImgLayer>& group) { f->SetSelectLayer(group); }

std::string NameOf(const IImgLayer& l) {
  // The extra byte leaves room for a terminating zero; the resize below drops it, so the result
  // compares equal to a plain string.
  std::string s(static_cast<size_t>(l.GetNameSize()) + 1, '\0');
  l.GetName(s.data());
  s.resize(static_cast<size_t>(l.GetNameSize()));
  return s;
}

namespace {

std::string CodeText(SynthFourCC c) {
  std::string s(4, ' ');
  // The lowest byte is the first letter: 0x64636261 gives "abcd".
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

void DescribeChildren(const IImgLayer& group, std::ostringstream& out) {
  bool first = true;
  for (auto c = group.GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (!first) out << ' ';
    first = false;
    out << NameOf(*c) << '(' << CodeText(c->GetLayerSynthFourCC()) << ' ' << int(c->GetOpacity()) << ' '
        << (c->IsVisible() ? 'v' : 'h') << ')';
    if (c->GetLayerType() == LAYER_TYPE_GROUP) {
      out << '{';
      DescribeChildren(*c, out);
      out << '}';
    }
  }
}

// Groups are entered but not listed themselves, so an index into the result counts plain layers
// only.
void CollectPlain(const IImgLayer& group, std::vector<std::shared_ptr<ImgLayer>>& out) {
  for (auto c = group.GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (c->GetLayerType() == LAYER_TYPE_GROUP) {
      CollectPlain(*c, out);
    } else {
      out.push_back(std::static_pointer_cast<ImgLayer>(c));
    }
  }
}

}  // namespace

std::string Describe(const std::shared_ptr<ImgFile>& f) {
  std::ostringstream out;
  DescribeChildren(*f->GetRootLayerGroup(), out);
  return out.str();
}

std::vector<std::shared_ptr<ImgLayer>> PlainLayers(const std::shared_ptr<ImgFile>& f) {
  std::vector<std::shared_ptr<ImgLayer>> out;
  CollectPlain(*f->GetRootLayerGroup(), out);
  return out;
}

Bytes Header(uint32_t width, uint32_t height) {
  Craft c;
  // Height is written before width, the reverse of the parameters. The header takes 30 bytes.
  c.Str("PVLM").U16(1).U16(0).U16(4).U32(height).U32(width).U16(8).U16(0).U32(0).U32(0);
  return c.b;
}

Bytes Record(int32_t top, int32_t left, int32_t bottom, int32_t right, const std::vector<int16_t>& ids,
             SynthFourCC code, uint8_t opacity, uint8_t flags, const std::string& name) {
  Craft c;
  // The casts keep the two's complement bits, so a top of -20 is written as EC FF FF FF.
  c.U32(static_cast<uint32_t>(top)).U32(static_cast<uint32_t>(left)).U32(static_cast<uint32_t>(bottom));
  c.U32(static_cast<uint32_t>(right)).U16(static_cast<uint16_t>(ids.size()));
  for (int16_t id : ids) c.U16(static_cast<uint16_t>(id));
  // The name's length takes one byte, so a name must stay within 255 bytes.
  c.U32(code).U8(opacity).U8(0).U8(flags).U8(static_cast<uint8_t>(name.size())).Str(name);
  return c.b;
}

Bytes SolidChannel(int w, int h, uint8_t v) {
  std::vector<char> row(static_cast<size_t>(w), static_cast<char>(v)), packed(2 * static_cast<size_t>(w) + 2);
  unsigned short n = 0;
  encode_rle(row.data(), w, packed.data(), &n);
  Craft c;
  c.U16(1);
  // All row lengths come before the first row. With h = 3 and n = 2 the channel is 2 + 6 + 6 = 14
  // bytes.
  for (int y = 0; y < h; ++y) c.U16(n);
  for (int y = 0; y < h; ++y) c.b.insert(c.b.end(), packed.begin(), packed.begin() + n);
  return c.b;
}

Bytes File(uint32_t width, uint32_t height, const std::vector<Bytes>& records, const std::vector<Bytes>& data) {
  Craft section;
  section.U16(static_cast<uint16_t>(records.size()));
  for (const Bytes& r : records) section.Append(r);
  for (const Bytes& d : data) section.Append(d);
  Craft c;
  // The length counts the section but not itself. One record with four ids and the name "old"
  // takes 37 bytes; with four 14-byte channels the length is 2 + 37 + 56 = 95.
  c.Append(Header(width, height)).U32(static_cast<uint32_t>(section.b.size())).Append(section.b);
  return c.b;
}

}  // namespace pvdtest
