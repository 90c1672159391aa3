// Documents written and read back: tree shape, attributes, names and pixels,
// and the bytes the writer lays down.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "PvdTestFixture.h"
#include "PvdTestSupport.h"
#include "ShortMemory.h"
#include "canvex/CXIOPvd.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/PackBits.h"
#include "tesselkit/TskRaster.h"

using namespace pvdtest;

namespace {

TskPixel32 Pattern(int x, int y, int salt) {
  return tskPixel32(static_cast<uint8_t>(x * 7 + salt), static_cast<uint8_t>(y * 13 + salt),
                    static_cast<uint8_t>((x ^ y) + salt), static_cast<uint8_t>((x + y + salt) & 0xFF));
}

void Paint(ImgLayer& l, int salt) {
  RECT rc;
  l.GetLayerRect(&rc);
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const TskPixel32 p = Pattern(x, y, salt);
      l.SetPixel(x, y, &p);
    }
  }
}

// Every pixel of the original's rectangle matches in the loaded layer.
void ExpectSamePixels(const ImgLayer& a, const ImgLayer& b) {
  RECT rc;
  a.GetLayerRect(&rc);
  int bad = 0;
  for (int y = rc.top; y < rc.bottom && bad < 5; ++y) {
    for (int x = rc.left; x < rc.right && bad < 5; ++x) {
      TskPixel32 pa, pb;
      pa.value = 1;
      pb.value = 2;
      a.GetPixel(x, y, &pa);
      b.GetPixel(x, y, &pb);
      if (pa.value != pb.value) {
        ADD_FAILURE() << NameOf(a) << " differs at " << x << "," << y;
        ++bad;
      }
    }
  }
}

std::shared_ptr<ImgFile> Load(const std::string& path) {
  auto f = CreateCXImgFile();
  return CXIOPvd_LoadImgFile(path.c_str(), f) ? f : nullptr;
}

std::shared_ptr<ImgFile> RichDocument() {
  auto f = NewDoc(240, 200);
  Paint(*AddLayer(f, "背景", RECT{0, 0, 300, 200}), 1);
  auto outer = AddGroup(f, "外側");
  outer->SetLayerSynthFourCC(SYNTH_FOURCC_MUL);
  outer->SetOpacity(static_cast<unsigned char>(128));
  auto inner1 = AddGroup(f, "内1");
  inner1->SetVisible(false);
  inner1->SetLayerSynthFourCC(SYNTH_FOURCC_SCRN);
  // Crosses the 128-pixel block edges and starts left of the canvas.
  Paint(*AddLayer(f, "端", RECT{-10, 5, 140, 133}), 2);
  f->SetSelectLayer(outer);  // on top of the outer group, above inner1
  Paint(*AddLayer(f, "間", RECT{120, 60, 260, 190}), 3);
  AddGroup(f, "空");
  f->SetSelectLayer(f->GetRootLayerGroup());  // back at the top level
  auto hidden = AddLayer(f, "hidden layer", RECT{0, 0, 300, 200});
  Paint(*hidden, 4);
  hidden->SetVisible(false);
  hidden->SetLayerSynthFourCC(SYNTH_FOURCC_DIFF);
  hidden->SetOpacity(static_cast<unsigned char>(77));
  AddGroup(f, "modes");
  const SynthFourCC modes[] = {SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
                               SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
                               SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT};
  int i = 0;
  for (SynthFourCC m : modes) {
    auto l = AddLayer(f, ("mode" + std::to_string(i)).c_str(), RECT{i, i, i + 3, i + 2});
    l->SetLayerSynthFourCC(m);
    l->SetOpacity(static_cast<unsigned char>(i * 20));
    Paint(*l, i++);
  }
  return f;
}

TEST_F(PvdTest, NestedTreeAttributesNamesAndPixelsRoundTrip) {
  auto doc = RichDocument();
  const std::string path = Path("rich.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  SaveSeed("rich.pvd", ReadAllBytes(path));

  auto back = Load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetImgSize(), cv::Size(240, 200));
  EXPECT_EQ(Describe(back), Describe(doc)) << Describe(back);
  EXPECT_EQ(Describe(back).rfind("背景(norm 255 v) 外側(mul  128 v){内1(scrn 255 h){端(norm 255 v)} 間(norm 255 v) 空(norm 255 v){}} hidden", 0), 0u) << Describe(back);
  const auto a = PlainLayers(doc), b = PlainLayers(back);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ExpectSamePixels(*a[i], *b[i]);
  // Loaded layers cover the canvas.
  RECT rc;
  b[1]->GetLayerRect(&rc);
  EXPECT_EQ(rc.left, -10);
  EXPECT_EQ(rc.right, 240);
  // One history entry, no others from the layer building.
  ASSERT_EQ(back->GetUndoHandleSize(), 1u);
  EXPECT_STREQ(back->GetUndoHandleAt(0)->m_HandleName, "PVDファイル読み込み");
  EXPECT_EQ(log_->Count(LOG_LEVEL_2), 0u);
}

// A layer clipped to the one below, or with its transparency protected,
// comes back so: a clipped layer reopened unclipped would spill its paint
// over the whole canvas. Clipping is the byte after the opacity and the
// protection flag bit 0x01, where Photoshop keeps them.
TEST_F(PvdTest, ClippingAndTransparencyProtectionRoundTrip) {
  auto doc = NewDoc(8, 6);
  Paint(*AddLayer(doc, "base", RECT{2, 1, 6, 5}), 1);
  const std::pair<bool, bool> kFlags[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& [clip, lock] : kFlags) {
    auto l = AddLayer(doc, ("layer" + std::to_string(clip) + std::to_string(lock)).c_str(), RECT{0, 0, 8, 6});
    Paint(*l, 2);
    l->SetClipWithUnderLayer(clip);
    l->SetLockPixelAlpha(lock);
  }
  const std::string path = Path("flags.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  const Bytes b = ReadAllBytes(path);
  // Records start at 36: rectangle, channels, code, opacity, then the two
  // bytes; each record is 34 bytes and its name ("base", then "layerCL").
  size_t pos = 36 + 34 + 4;
  for (const auto& [clip, lock] : kFlags) {
    EXPECT_EQ(b[pos + 31], clip ? 1 : 0);
    EXPECT_EQ(b[pos + 32], lock ? 0x09 : 0x08);
    pos += 34 + 7;
  }
  auto back = Load(path);
  ASSERT_TRUE(back);
  const auto layers = PlainLayers(back);
  ASSERT_EQ(layers.size(), 5u);
  EXPECT_FALSE(layers[0]->IsClipWithUnderLayer());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(layers[i + 1]->IsClipWithUnderLayer(), kFlags[i].first) << i;
    EXPECT_EQ(layers[i + 1]->IsLockPixelAlpha(), kFlags[i].second) << i;
  }
}

TEST_F(PvdTest, BytesOfASmallDocument) {
  auto doc = NewDoc(5, 3);
  auto l = AddLayer(doc, "L", RECT{1, 0, 3, 2});
  l->SetVisible(false);
  auto g = AddGroup(doc, "G");
  g->SetVisible(false);
  const std::string path = Path("small.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  const Bytes b = ReadAllBytes(path);
  SaveSeed("small.pvd", b);
  // Header: height before width.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 30),
            Header(5, 3));
  const uint32_t section = b[30] | b[31] << 8 | b[32] << 16 | b[33] << 24;
  EXPECT_EQ(b[34] | b[35] << 8, 3);  // layer, marker, group record
  Bytes expected = Record(0, 1, 2, 3, {-1, 0, 1, 2}, SYNTH_FOURCC_NORM, 255, 0x0A, "L");
  for (const Bytes& r : {Record(0, 0, 0, 0, {-1, 0, 1, 2}, SYNTH_FOURCC_NORM, 0, 0x1A, "</Layer group>"),
                         Record(0, 0, 0, 0, {-1, 0, 1, 2}, SYNTH_FOURCC_NORM, 255, 0x1A, "G")}) {
    expected.insert(expected.end(), r.begin(), r.end());
  }
  ASSERT_GE(b.size(), 36 + expected.size());
  EXPECT_EQ(Bytes(b.begin() + 36, b.begin() + 36 + expected.size()), expected);
  // Layer data: four code-1 channels of two rows of two equal bytes (packed FF 00),
  // then the two group records' zeros.
  const size_t layer_data = 4 * (2 + 2 * 2 + 2 * 2);
  EXPECT_EQ(section, 2 + expected.size() + layer_data + 2 * 8);
  // The composite follows: four channels of three rows of five pixels.
  EXPECT_GT(b.size(), 34 + section + 4 * (2 + 3 * 2));

  auto empty = NewDoc(4, 4);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("empty.pvd").c_str(), empty));
  const Bytes e = ReadAllBytes(Path("empty.pvd"));
  SaveSeed("empty.pvd", e);
  EXPECT_EQ(Bytes(e.begin() + 30, e.begin() + 36), (Bytes{2, 0, 0, 0, 0, 0}));
  auto back = Load(Path("empty.pvd"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetRootLayerGroup()->GetBottomChildLayer(), nullptr);
  EXPECT_EQ(back->GetUndoHandleSize(), 1u);
}

// Decodes one code-1 channel of w x h at `pos`; returns the position after it.
size_t DecodePlane(const Bytes& b, size_t pos, int w, int h, std::vector<uint8_t>& plane) {
  EXPECT_EQ(b[pos] | b[pos + 1] << 8, 1);
  pos += 2;
  std::vector<uint16_t> len(h);
  for (int y = 0; y < h; ++y, pos += 2) len[y] = static_cast<uint16_t>(b[pos] | b[pos + 1] << 8);
  plane.assign(static_cast<size_t>(w) * h, 0xEE);
  for (int y = 0; y < h; ++y) {
    decode_rle(reinterpret_cast<const char*>(&b[pos]), len[y], w, reinterpret_cast<char*>(&plane[y * w]));
    pos += len[y];
  }
  return pos;
}

// The saved file's composite, one plane per channel (B, G, R, A) of w x h
// bytes; the composite must end the file.
void ReadComposite(const std::string& path, int w, int h, std::vector<uint8_t> (&planes)[4]) {
  const Bytes b = ReadAllBytes(path);
  const uint32_t section = b[30] | b[31] << 8 | b[32] << 16 | b[33] << 24;
  size_t pos = 34 + section;
  for (auto& p : planes) pos = DecodePlane(b, pos, w, h, p);
  EXPECT_EQ(pos, b.size());
}

TEST_F(PvdTest, CompositeIsComposedAtSaveOverTheCheckerboard) {
  // Nothing has ever drawn this document's draw image.
  auto doc = NewDoc(20, 10);
  auto l = AddLayer(doc, "red", RECT{0, 0, 10, 10});
  const TskPixel32 red = tskPixel32(0, 0, 255, 255);
  l->RectFillColor(0, 0, 10, 10, &red);
  _UPDATE_DATA* d = l->CreateUpdateData();
  d->whole_area = true;
  l->PushUpdateData(d);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("c.pvd").c_str(), doc));
  std::vector<uint8_t> planes[4];
  ReadComposite(Path("c.pvd"), 20, 10, planes);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const size_t i = static_cast<size_t>(y) * 20 + x;
      EXPECT_EQ(planes[3][i], 255);
      if (x < 10) {
        EXPECT_EQ(planes[2][i], 255) << x << "," << y;
        EXPECT_EQ(planes[0][i], 0) << x << "," << y;
      } else {
        // The checkerboard: white and grey cells.
        EXPECT_TRUE(planes[0][i] == 255 || planes[0][i] == 100);
        EXPECT_EQ(planes[0][i], planes[1][i]);
        EXPECT_EQ(planes[0][i], planes[2][i]);
      }
    }
  }
}

// The composite is composed a band of rows at a time: its bytes are those of
// the whole canvas composed at once, across bands and checkerboard cells.
TEST_F(PvdTest, CompositeMatchesTheCanvasComposedAtOnce) {
  const int w = 37, h = 150;
  auto doc = NewDoc(w, h);
  for (auto [name, rect, salt] : {std::tuple{"under", RECT{-5, 3, 30, 140}, 2}, std::tuple{"over", RECT{10, 60, 37, 150}, 6}}) {
    auto l = AddLayer(doc, name, rect);
    Paint(*l, salt);
    _UPDATE_DATA* d = l->CreateUpdateData();
    d->whole_area = true;
    l->PushUpdateData(d);
  }
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("bands.pvd").c_str(), doc));
  std::vector<uint8_t> planes[4];
  ReadComposite(Path("bands.pvd"), w, h, planes);
  cv::Mat whole(h, w, CV_8UC4);
  CheckerImageRect(&whole, tskPixel32(255, 255, 255, 255), tskPixel32(100, 100, 100, 255), 5);
  doc->GetRootLayerGroup()->BltRectSynthPixel(&whole, 0, 0, 0, 0, w, h);
  int bad = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        if (planes[c][static_cast<size_t>(y) * w + x] != whole.at<cv::Vec4b>(y, x)[c] && bad++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c;
        }
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST_F(PvdTest, ZeroSizedLayerAndGroupNamedLikeTheMarkerKeepLaterRecords) {
  auto doc = NewDoc(40, 30);
  AddLayer(doc, "flat", RECT{3, 3, 3, 10});
  AddLayer(doc, "thin", RECT{5, 5, 20, 5});
  AddGroup(doc, "</Layer group>");
  auto inside = AddLayer(doc, "inside", RECT{0, 0, 40, 30});
  Paint(*inside, 9);
  AddGroup(doc, "x");
  doc->SetSelectLayer(doc->GetRootLayerGroup());
  auto top = AddLayer(doc, "top", RECT{2, 2, 30, 20});
  Paint(*top, 5);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("z.pvd").c_str(), doc));
  SaveSeed("zero_and_marker_name.pvd", ReadAllBytes(Path("z.pvd")));
  auto back = Load(Path("z.pvd"));
  ASSERT_TRUE(back);
  EXPECT_EQ(Describe(back), Describe(doc));
  const auto a = PlainLayers(doc), b = PlainLayers(back);
  ASSERT_EQ(b.size(), 4u);
  ExpectSamePixels(*a[2], *b[2]);
  ExpectSamePixels(*a[3], *b[3]);
}

TEST_F(PvdTest, NamesAreStoredInCp932) {
  auto doc = NewDoc(8, 8);
  AddLayer(doc, "レイヤー①", RECT{0, 0, 8, 8});
  AddLayer(doc, "emoji 😀 here", RECT{0, 0, 8, 8});
  std::string long_name;
  for (int i = 0; i < 130; ++i) long_name += "あ";  // 260 bytes in cp932
  AddLayer(doc, long_name.c_str(), RECT{0, 0, 8, 8});
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("n.pvd").c_str(), doc));
  EXPECT_EQ(log_->Count(LOG_LEVEL_1, "cp932"), 1u);
  const Bytes b = ReadAllBytes(Path("n.pvd"));
  // "レイヤー①" in cp932.
  const Bytes cp932{0x83, 0x8C, 0x83, 0x43, 0x83, 0x84, 0x81, 0x5B, 0x87, 0x40};
  EXPECT_NE(std::search(b.begin(), b.end(), cp932.begin(), cp932.end()), b.end());
  auto back = Load(Path("n.pvd"));
  ASSERT_TRUE(back);
  const auto l = PlainLayers(back);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(NameOf(*l[0]), "レイヤー①");
  EXPECT_EQ(NameOf(*l[1]), "emoji ? here");
  // Cut at 255 bytes without splitting a character: 127 characters.
  std::string cut;
  for (int i = 0; i < 127; ++i) cut += "あ";
  EXPECT_EQ(NameOf(*l[2]), cut);
}

TEST_F(PvdTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
  auto doc = NewDoc(200, 200);
  Paint(*AddLayer(doc, "noise", RECT{0, 0, 200, 200}), 3);
  const std::string path = Path("keep.pvd");
  WriteAllBytes(path, Bytes{'o', 'l', 'd'});

  EXPECT_FALSE(CXIOPvd_SaveAsImgFile(Path("missing/x.pvd").c_str(), doc));
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "missing/x.pvd"), 1u);

  // The file system refuses to let the file grow beyond 4 KB.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = CXIOPvd_SaveAsImgFile(path.c_str(), doc);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadAllBytes(path), (Bytes{'o', 'l', 'd'}));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  EXPECT_TRUE(Load(path));
}


// A file too large for the memory left is refused in the painter's words, not
// the allocator's, and nothing of it stays in the document.
TEST_F(PvdTest, LoadThatRunsShortOfMemoryIsRefusedPlainly) {
  auto doc = NewDoc(200, 100);
  Paint(*AddLayer(doc, "noise", RECT{0, 0, 200, 100}), 5);
  const std::string path = Path("tight.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  {
    const ShortMemory short_memory(200 * 100 - 1);  // no channel plane fits
    auto f = CreateCXImgFile();
    EXPECT_FALSE(CXIOPvd_LoadImgFile(path.c_str(), f));
    EXPECT_FALSE(f->IsInit());
  }
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "PVDファイルの読み込みに失敗しました。"), 1u);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "not enough memory for the document"), 1u);
  EXPECT_EQ(log_->Count(LOG_LEVEL_2, "OpenCV"), 0u);
  EXPECT_TRUE(Load(path));
}

}  // namespace
