// Crafted files: what the reader refuses (false, one ERROR record, the
// document left uninitialised) and the odd but valid files it accepts.
#include <functional>

#include "PvdTestFixture.h"
#include "PvdTestSupport.h"
#include "canvex/CXIOPvd.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/ImgFileHandle.h"

using namespace pvdtest;

namespace {

const std::vector<int16_t> kArgb{-1, 0, 1, 2};

Bytes Layer(int32_t top, int32_t left, int32_t bottom, int32_t right, const std::string& name = "L") {
  return Record(top, left, bottom, right, kArgb, SYNTH_FOURCC_NORM, 255, 0x08, name);
}
Bytes Marker() { return Record(0, 0, 0, 0, kArgb, SYNTH_FOURCC_NORM, 0, 0x18, "</Layer group>"); }
Bytes Closing(const std::string& name) { return Record(0, 0, 0, 0, kArgb, SYNTH_FOURCC_NORM, 255, 0x18, name); }
Bytes GroupData() { return Bytes(8, 0); }
Bytes LayerData(int w, int h) {
  Bytes d;
  for (uint8_t v : {255, 1, 2, 3}) {
    const Bytes c = SolidChannel(w, h, v);
    d.insert(d.end(), c.begin(), c.end());
  }
  return d;
}
// A valid one-layer 4 x 4 file.
Bytes Good() { return File(4, 4, {Layer(0, 0, 4, 4)}, {LayerData(4, 4)}); }

Bytes With(Bytes b, size_t pos, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b.at(pos++) = v;
  return b;
}
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}
// A layer whose channel data is given raw.
Bytes OneLayer(int w, int h, const Bytes& data) { return File(8, 8, {Layer(0, 0, h, w)}, {data}); }

struct Hostile {
  const char* what;
  std::function<Bytes()> make;
  const char* field;  // in the ERROR record
};

TEST_F(PvdTest, HostileFilesAreRefusedWithOneRecord) {
  Bytes deep_records, deep_data;
  std::vector<Bytes> deep, deep_d;
  for (int i = 0; i < kPvdMaxDepth + 1; ++i) deep.push_back(Marker()), deep_d.push_back(GroupData());
  for (int i = 0; i < kPvdMaxDepth + 1; ++i) deep.push_back(Closing("g")), deep_d.push_back(GroupData());
  const Bytes too_deep = File(4, 4, deep, deep_d);

  const Hostile cases[] = {
      {"empty file", [] { return Bytes{}; }, "magic"},
      {"short header", [] { return Cut(Good(), 19); }, "bits"},
      {"wrong magic", [] { return With(Good(), 0, {'P', 'V', 'L', 'X'}); }, "magic"},
      {"version 2", [] { return With(Good(), 4, {2}); }, "version"},
      {"reserved set", [] { return With(Good(), 6, {1}); }, "reserved"},
      {"height 0", [] { return With(Good(), 10, {0}); }, "canvas height"},
      {"width 0", [] { return With(Good(), 14, {0}); }, "canvas width"},
      {"width beyond the maximum", [] { return With(Good(), 14, {0x31, 0x75}); }, "canvas width"},
      {"width of 32 bits", [] { return With(Good(), 14, {0xFF, 0xFF, 0xFF, 0xFF}); }, "canvas width"},
      {"no section length", [] { return Cut(Good(), 32); }, "layer section length"},
      {"section past the end", [] { return Cut(Good(), Good().size() - 1); }, "layer section length"},
      {"section too short for the count", [] { return With(Cut(Good(), 35), 30, {1, 0, 0, 0}); }, "record count"},
      {"count beyond the section", [] { return With(Good(), 34, {0xFF, 0xFF}); }, "record count"},
      {"inverted rectangle", [] { return File(4, 4, {Layer(0, 4, 4, 0)}, {LayerData(0, 4)}); }, "inverted"},
      {"coordinate out of range", [] { return File(4, 4, {Layer(0, 0, 4, 70000)}, {}); }, "out of range"},
      {"layer wider than the maximum", [] { return File(4, 4, {Layer(0, -40000, 4, 40000)}, {}); },
       "maximum layer size"},
      {"nine channels",
       [] {
         return File(4, 4, {Record(0, 0, 1, 1, std::vector<int16_t>(9, 0), SYNTH_FOURCC_NORM, 255, 8, "x")}, {});
       },
       "channel count"},
      {"name past the section", [] { return With(Good(), 36 + 16 + 2 + 8 + 7, {200}); }, "name"},
      {"no channel data", [] { return File(4, 4, {Layer(0, 0, 4, 4)}, {}); }, "compression"},
      {"compression code 2", [] { return With(Good(), 36 + 35, {2}); }, "compression"},
      {"row longer than a row can hold", [] { return With(Good(), 36 + 35 + 2, {9}); }, "row length"},
      {"row length 0", [] { return With(Good(), 36 + 35 + 2, {0}); }, "row length"},
      {"rows past the section", [] { return OneLayer(4, 4, Bytes{1, 0, 8, 0, 8, 0, 8, 0, 8, 0}); }, "packed rows"},
      {"row lengths past the section", [] { return OneLayer(4, 4, Bytes{1, 0, 2, 0}); }, "row lengths"},
      {"raw channel cut short", [] { return OneLayer(4, 4, Bytes{0, 0, 1, 2, 3}); }, "raw channel"},
      {"group channels missing", [] { return File(4, 4, {Marker(), Closing("g")}, {GroupData()}); },
       "group channel"},
      {"groups nested too deeply", [&] { return too_deep; }, "group nesting"},
      // One pixel, but growing to cover the canvas makes it 89,990 wide.
      {"layer that grows past the maximum over the canvas",
       [] { return File(30000, 1, {Layer(0, -59990, 1, -59989)}, {LayerData(1, 1)}); }, "maximum layer size"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.make();
    const std::string path = Path("hostile.pvd");
    WriteAllBytes(path, bytes);
    log_->Clear();
    auto f = CreateCXImgFile();
    EXPECT_FALSE(CXIOPvd_LoadImgFile(path.c_str(), f));
    EXPECT_FALSE(f->IsInit());
    EXPECT_EQ(log_->Count(LOG_LEVEL_2), 1u);
    EXPECT_EQ(log_->Count(LOG_LEVEL_2, c.field), 1u);
    SaveSeed(std::string("hostile_") + std::to_string(&c - cases) + ".pvd", bytes);
  }
}

TEST_F(PvdTest, MissingFileAlertsAndNullPathFails) {
  auto f = CreateCXImgFile();
  EXPECT_FALSE(CXIOPvd_LoadImgFile(nullptr, f));
  EXPECT_FALSE(CXIOPvd_LoadImgFile(Path("none.pvd").c_str(), f));
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "PVDファイルの読み込みに失敗しました。 "), 1u);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "err = 2 lasterror = 2"), 1u);
  EXPECT_FALSE(f->IsInit());
}

// Memory that runs short in the first update cycle, which the load's history
// entry runs (it composes the whole canvas), is a refusal like any other: no
// exception leaves the reader, and the half-read document is closed.
TEST_F(PvdTest, MemoryShortInTheFirstCycleIsARefusal) {
  struct ShortOfMemory : ImgFileEventListener {
    void OnAddUndoHandle(ImgFileHandle* handle) override {
      if (std::string(handle->m_HandleName) == "PVDファイル読み込み") throw std::bad_alloc();
    }
  } short_of_memory;
  const std::string path = Path("good.pvd");
  WriteAllBytes(path, Good());
  auto f = CreateCXImgFile();
  f->AddEventListener(&short_of_memory);
  bool loaded = true;
  EXPECT_NO_THROW(loaded = CXIOPvd_LoadImgFile(path.c_str(), f));
  f->DeleteEventListener(&short_of_memory);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(f->IsInit());
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "not enough memory"), 1u);
}

std::shared_ptr<ImgFile> LoadBytes(const std::string& path, const Bytes& b) {
  WriteAllBytes(path, b);
  auto f = CreateCXImgFile();
  return CXIOPvd_LoadImgFile(path.c_str(), f) ? f : nullptr;
}

TskPixel32 PixelAt(const std::shared_ptr<ImgLayer>& l, int x, int y) {
  TskPixel32 p;
  p.value = 0xDEADBEEF;
  l->GetPixel(x, y, &p);
  return p;
}

TEST_F(PvdTest, OddButValidFilesLoad) {
  // A section length of 0 holds no layers.
  Craft empty;
  empty.Append(Header(3, 2)).U32(0);
  auto f = LoadBytes(Path("a.pvd"), empty.b);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetImgSize(), cv::Size(3, 2));
  EXPECT_EQ(Describe(f), "");

  // Three channels read opaque; an id beyond 1 fills blue; a raw channel.
  Bytes three;
  for (const Bytes& c : {SolidChannel(2, 2, 10), SolidChannel(2, 2, 20)}) three.insert(three.end(), c.begin(), c.end());
  const Bytes raw{0, 0, 30, 30, 30, 30};
  three.insert(three.end(), raw.begin(), raw.end());
  f = LoadBytes(Path("b.pvd"),
                File(4, 4, {Record(1, 1, 3, 3, {0, 1, 7}, SYNTH_FOURCC_NORM, 255, 8, "rgb")}, {three}));
  ASSERT_TRUE(f);
  auto layers = PlainLayers(f);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(PixelAt(layers[0], 2, 2).value, tskPixel32(30, 20, 10, 255).value);
  EXPECT_EQ(PixelAt(layers[0], 0, 0).value, 0u);

  // A layer as far off the canvas as the format allows: it grows to exactly
  // the largest layer, and a save writes a file that reads back.
  f = LoadBytes(Path("far.pvd"), File(30000, 1, {Layer(0, -30000, 1, -29999, "far")}, {LayerData(1, 1)}));
  ASSERT_TRUE(f);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("far2.pvd").c_str(), f));
  f = LoadBytes(Path("far3.pvd"), ReadAllBytes(Path("far2.pvd")));
  ASSERT_TRUE(f);
  layers = PlainLayers(f);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(PixelAt(layers[0], -30000, 0).value, tskPixel32(3, 2, 1, 255).value);

  // Blend codes the compositing does not know are kept (a save writes them
  // back), with one warning for the file.
  log_->Clear();
  f = LoadBytes(Path("c.pvd"), File(4, 4,
                                    {Record(0, 0, 4, 4, kArgb, MakeSynthFourCC("lddg"), 255, 8, "odd"),
                                     Record(0, 0, 4, 4, kArgb, MakeSynthFourCC("diss"), 255, 8, "odder")},
                                    {LayerData(4, 4), LayerData(4, 4)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f), "odd(lddg 255 v) odder(diss 255 v)");
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "blend code"), 1u);
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "2 layers or groups"), 1u);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("c2.pvd").c_str(), f));
  f = LoadBytes(Path("c3.pvd"), ReadAllBytes(Path("c2.pvd")));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f), "odd(lddg 255 v) odder(diss 255 v)");

  // A closing record with no open group names the root; the records after
  // it still become layers (a warning says so). A group still open at the
  // end is closed there.
  log_->Clear();
  f = LoadBytes(Path("d.pvd"), File(4, 4, {Layer(0, 0, 4, 4, "a"), Closing("root"), Layer(0, 0, 4, 4, "b")},
                                    {LayerData(4, 4), GroupData(), LayerData(4, 4)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f), "a(norm 255 v) b(norm 255 v)");
  EXPECT_EQ(NameOf(*f->GetRootLayerGroup()), "root");
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "records after it"), 1u);
  f = LoadBytes(Path("d2.pvd"), File(4, 4, {Closing("root"), Layer(0, 0, 4, 4, "a"), Layer(0, 0, 4, 4, "b")},
                                     {GroupData(), LayerData(4, 4), LayerData(4, 4)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f), "a(norm 255 v) b(norm 255 v)");
  f = LoadBytes(Path("e.pvd"), File(4, 4, {Marker(), Layer(0, 0, 4, 4, "in")}, {GroupData(), LayerData(4, 4)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f).substr(Describe(f).find('{')), "{in(norm 255 v)}");

  // Two groups nested in a third with a layer between them keep their order.
  f = LoadBytes(Path("f.pvd"),
                File(4, 4, {Marker(), Marker(), Closing("g1"), Layer(0, 0, 4, 4, "mid"), Marker(), Closing("g2"),
                            Closing("outer"), Layer(0, 0, 4, 4, "top")},
                     {GroupData(), GroupData(), GroupData(), LayerData(4, 4), GroupData(), GroupData(), GroupData(),
                      LayerData(4, 4)}));
  ASSERT_TRUE(f);
  EXPECT_EQ(Describe(f),
            "outer(norm 255 v){g1(norm 255 v){} mid(norm 255 v) g2(norm 255 v){}} top(norm 255 v)");

  // Bytes left in the section after the data, and no composite at all.
  Bytes padded = Good();
  padded.insert(padded.end(), {9, 9, 9});
  const uint32_t len = static_cast<uint32_t>(padded.size() - 34);
  padded = With(padded, 30, {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), 0, 0});
  f = LoadBytes(Path("g.pvd"), padded);
  ASSERT_TRUE(f);
  EXPECT_EQ(PixelAt(PlainLayers(f)[0], 3, 3).value, tskPixel32(3, 2, 1, 255).value);
  SaveSeed("odd_nested.pvd", ReadAllBytes(Path("f.pvd")));
  SaveSeed("odd_rgb.pvd", ReadAllBytes(Path("b.pvd")));
}

}  // namespace
