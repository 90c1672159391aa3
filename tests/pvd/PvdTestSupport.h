#pragma once
// Builders shared by the native-format tests: documents with layers and
// groups, a readable description of a layer tree, and crafted files written
// byte by byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SeedCorpus.h"
#include "TempDir.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"

namespace pvdtest {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<ImgFile> NewDoc(int w, int h);
// Added above the selected layer (or on top of a selected group) and selected.
std::shared_ptr<ImgLayer> AddLayer(const std::shared_ptr<ImgFile>& f, const char* name, RECT rect);
std::shared_ptr<ImgLayerGroup> AddGroup(const std::shared_ptr<ImgFile>& f, const char* name);
// Makes the group the selected layer so that what comes next lands on top of it.
void Enter(const std::shared_ptr<ImgFile>& f, const std::shared_ptr<IImgLayer>& group);

std::string NameOf(const IImgLayer& l);
// The tree bottom up: "name(code opacity vis)" for layers, "name(...){...}" for
// groups; layer rectangles are left out (the reader extends layers).
std::string Describe(const std::shared_ptr<ImgFile>& f);
// Plain layers bottom up, depth first.
std::vector<std::shared_ptr<ImgLayer>> PlainLayers(const std::shared_ptr<ImgFile>& f);

// Little-endian byte builder for crafted files.
struct Craft {
  Bytes b;
  Craft& U8(uint8_t v) { return b.push_back(v), *this; }
  Craft& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Craft& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Craft& Str(const std::string& s) { return b.insert(b.end(), s.begin(), s.end()), *this; }
  Craft& Append(const Bytes& o) { return b.insert(b.end(), o.begin(), o.end()), *this; }
};

Bytes Header(uint32_t width, uint32_t height);
// One record; ids as given.
Bytes Record(int32_t top, int32_t left, int32_t bottom, int32_t right, const std::vector<int16_t>& ids,
             SynthFourCC code, uint8_t opacity, uint8_t flags, const std::string& name);
// A code-1 channel of h rows, each the packed form of w copies of v.
Bytes SolidChannel(int w, int h, uint8_t v);
// Header + section (with its length) + nothing after.
Bytes File(uint32_t width, uint32_t height, const std::vector<Bytes>& records, const std::vector<Bytes>& data);

// When CX_SEED_CORPUS_DIR is set, copies the file into <corpus>/pvd/<name>.
inline void SaveSeed(const std::string& name, const Bytes& bytes) { ::SaveSeed("pvd", name.c_str(), bytes); }

}  // namespace pvdtest
