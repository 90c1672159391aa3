// A layer keeps the rectangle a move grew it to; a file keeps only the part
// of it that holds pixels, and reads back the same to the byte.
#include <algorithm>
#include <filesystem>
#include <tuple>

#include "MoveLayerAsTheTool.h"
#include "PvdTestFixture.h"
#include "PvdTestSupport.h"
#include "canvex/CXIOPvd.h"
#include "canvex/PackBits.h"

using namespace pvdtest;

namespace {

std::shared_ptr<ImgFile> Load(const std::string& path) {
  auto f = CreateCXImgFile();
  return CXIOPvd_LoadImgFile(path.c_str(), f) ? f : nullptr;
}

// Colours that change with the place, alpha 0 among them with colour left
// in the other channels (a format that drops those would lose them).
void PaintPatch(ImgLayer& l, const RECT& r) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const TskPixel32 p = tskPixel32(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 13),
                                      static_cast<uint8_t>(x ^ y), static_cast<uint8_t>((x + y) % 3 ? x + y : 0));
      l.SetPixel(x, y, &p);
    }
  }
}

RECT RectOf(const IImgLayer& l) {
  RECT r;
  l.GetLayerRect(&r);
  return r;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Every pixel of `area` reads the same in both layers, a pixel outside a
// layer's rectangle reading 0.
void ExpectSamePixels(const ImgLayer& a, const ImgLayer& b, const RECT& area) {
  int bad = 0;
  for (int y = area.top; y < area.bottom && bad < 5; ++y) {
    for (int x = area.left; x < area.right && bad < 5; ++x) {
      TskPixel32 pa{0}, pb{0};
      a.GetPixel(x, y, &pa);
      b.GetPixel(x, y, &pb);
      if (pa.value != pb.value) {
        ADD_FAILURE() << NameOf(a) << " differs at " << x << "," << y;
        ++bad;
      }
    }
  }
}

// Blocks of the layer's image whose bytes are all zero: a reader that makes
// them spends the memory of a painted layer on an empty one.
int ZeroBlocks(const IImgLayer& l) {
  const IplImageExt& img = *l.GetLayerImage();
  int zero = 0;
  for (int by = img.y0 >> TSK_BLOCK_SHIFT; by <= (img.y1 - 1) >> TSK_BLOCK_SHIFT; ++by) {
    for (int bx = img.x0 >> TSK_BLOCK_SHIFT; bx <= (img.x1 - 1) >> TSK_BLOCK_SHIFT; ++bx) {
      const cv::Mat* blk = img.GetBlock(bx, by);
      if (blk && cv::countNonZero(blk->reshape(1)) == 0) ++zero;
    }
  }
  return zero;
}

cv::Mat Composed(const std::shared_ptr<ImgFile>& f) {
  f->RunUpdateCycle();
  const cv::Size size = f->GetImgSize();
  cv::Mat out(size, CV_8UC4, cv::Scalar::all(0));
  f->GetRootLayerGroup()->BltRectSynthPixel(&out, 0, 0, 0, 0, size.width, size.height);
  return out;
}

// A painted layer dragged 20000 pixels away and back, part of it left off
// the canvas's top left; an empty one dragged away and back with every
// attribute set; a painted one never moved.
std::shared_ptr<ImgFile> MovedDocument() {
  auto f = NewDoc(300, 200);
  auto still = AddLayer(f, "still", RECT{0, 0, 300, 200});
  PaintPatch(*still, RECT{10, 10, 60, 40});
  auto moved = AddLayer(f, "moved", RECT{0, 0, 300, 200});
  PaintPatch(*moved, RECT{200, 120, 300, 200});
  MoveLayerAsTheTool(f, 20000, 15000);
  MoveLayerAsTheTool(f, -20250, -15150);
  auto empty = AddLayer(f, "empty", RECT{0, 0, 300, 200});
  empty->SetVisible(false);
  empty->SetOpacity(static_cast<unsigned char>(77));
  empty->SetLayerSynthFourCC(SYNTH_FOURCC_SCRN);
  empty->SetClipWithUnderLayer(true);
  empty->SetLockPixelAlpha(true);
  MoveLayerAsTheTool(f, 18000, 30000);
  MoveLayerAsTheTool(f, -18000, -30000);
  return f;
}

TEST_F(PvdTest, LayerMovedFarAndBackSavesSmallAndReadsBackTheSame) {
  auto doc = MovedDocument();
  const auto before = PlainLayers(doc);
  ASSERT_EQ(before.size(), 3u);
  // The move grew both moved layers to the far place and back.
  ASSERT_GT(RectOf(*before[1]).right - RectOf(*before[1]).left, 20000);
  ASSERT_GT(RectOf(*before[2]).bottom - RectOf(*before[2]).top, 30000);

  const std::string path = Path("moved.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  // Written whole, the grown rectangles took tens of megabytes.
  EXPECT_LT(std::filesystem::file_size(path), 200u * 1024);
  auto back = Load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(Describe(back), Describe(doc));
  const auto after = PlainLayers(back);
  ASSERT_EQ(after.size(), 3u);
  const RECT canvas{0, 0, 300, 200};
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(NameOf(*after[i]));
    EXPECT_EQ(after[i]->IsClipWithUnderLayer(), before[i]->IsClipWithUnderLayer());
    EXPECT_EQ(after[i]->IsLockPixelAlpha(), before[i]->IsLockPixelAlpha());
    // The original holds nothing outside its stored part.
    ExpectSamePixels(*before[i], *after[i], Union(before[i]->GetStoredRect(canvas), RectOf(*after[i])));
  }
  // The moved layer's pixels lie partly off the canvas and come back there,
  // without the growth; the empty layer comes back over the canvas.
  const RECT moved = RectOf(*after[1]);
  EXPECT_LE(moved.left, -50);
  EXPECT_LE(moved.top, -30);
  EXPECT_LT(moved.right - moved.left, 1000);
  EXPECT_LT(moved.bottom - moved.top, 1000);
  EXPECT_EQ(RectOf(*after[2]).left, 0);
  EXPECT_EQ(RectOf(*after[2]).top, 0);
  EXPECT_EQ(RectOf(*after[2]).right, 300);
  EXPECT_EQ(RectOf(*after[2]).bottom, 200);

  // Moved again, both show the same canvas.
  for (const auto& f : {doc, back}) {
    f->SetSelectLayer(PlainLayers(f)[1]);
    MoveLayerAsTheTool(f, 120, 90);
  }
  const cv::Mat a = Composed(doc), b = Composed(back);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
  EXPECT_GT(cv::countNonZero(a.reshape(1)), 0);
}

// Strokes far apart make a layer's stored part cover the whole canvas; its
// empty stretches come back as no blocks at all, on and off the block grid,
// and every pixel as it was.
TEST_F(PvdTest, EmptyPartsOfAReopenedDocumentHoldNoBlocks) {
  auto doc = NewDoc(1000, 700);
  auto corners = AddLayer(doc, "corners", RECT{0, 0, 1000, 700});
  PaintPatch(*corners, RECT{3, 5, 40, 30});
  PaintPatch(*corners, RECT{950, 640, 1000, 700});
  // Off the grid: its rows start 37 rows into a block.
  auto shifted = AddLayer(doc, "shifted", RECT{-61, -37, 900, 650});
  PaintPatch(*shifted, RECT{-61, -37, 20, 10});
  PaintPatch(*shifted, RECT{500, 300, 530, 460});
  auto empty = AddLayer(doc, "empty", RECT{0, 0, 1000, 700});
  const std::string path = Path("strokes.pvd");
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(path.c_str(), doc));
  auto back = Load(path);
  ASSERT_TRUE(back);
  const auto before = PlainLayers(doc), after = PlainLayers(back);
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(NameOf(*after[i]));
    ExpectSamePixels(*before[i], *after[i], Union(RectOf(*before[i]), RectOf(*after[i])));
    EXPECT_EQ(ZeroBlocks(*after[i]), 0);
    EXPECT_LE(after[i]->GetLayerImage()->GetBlockCount(), before[i]->GetLayerImage()->GetBlockCount());
  }
  EXPECT_EQ(after[2]->GetLayerImage()->GetBlockCount(), 0u);
  EXPECT_EQ(cv::norm(Composed(doc), Composed(back), cv::NORM_INF), 0.0);
}

// A file of the earlier layout keeps every layer's whole rectangle, the
// empty rows as well: it reads as before and round-trips.
TEST_F(PvdTest, WholeRectangleOfAnEarlierFileReadsAsBefore) {
  const int w = 150, h = 140;
  std::vector<Bytes> data;
  // Zero rows, then one of value 9 at the bottom of a rectangle larger
  // than the canvas.
  Bytes channel = Craft().U16(1).b;
  Bytes rows;
  for (int y = 0; y < h; ++y) {
    Bytes packed(2 * w + 2);
    const std::vector<char> src(w, y == h - 1 ? 9 : 0);
    const size_t n = PackBitsEncode(src.data(), w, reinterpret_cast<char*>(packed.data()));
    channel = Craft().Append(channel).U16(static_cast<uint16_t>(n)).b;
    rows.insert(rows.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
  }
  channel.insert(channel.end(), rows.begin(), rows.end());
  Bytes layer;
  for (int c = 0; c < 4; ++c) layer.insert(layer.end(), channel.begin(), channel.end());
  const Bytes file = File(100, 80, {Record(-20, -30, -20 + h, -30 + w, {-1, 0, 1, 2}, SYNTH_FOURCC_NORM, 255, 0x08, "old")},
                          {layer});
  const std::string path = Path("old.pvd");
  WriteAllBytes(path, file);
  auto doc = Load(path);
  ASSERT_TRUE(doc);
  const auto layers = PlainLayers(doc);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(RectOf(*layers[0]).left, -30);
  EXPECT_EQ(RectOf(*layers[0]).top, -20);
  for (auto [x, y, v] : {std::tuple{-30, 119, 9u}, std::tuple{119, 119, 9u}, std::tuple{0, 0, 0u}, std::tuple{50, 118, 0u}}) {
    TskPixel32 p{0xFF};
    layers[0]->GetPixel(x, y, &p);
    EXPECT_EQ(p.value, v * 0x01010101u) << x << "," << y;
  }
  // Only the blocks of the last row are made.
  EXPECT_EQ(ZeroBlocks(*layers[0]), 0);
  EXPECT_GT(layers[0]->GetLayerImage()->GetBlockCount(), 0u);
  ASSERT_TRUE(CXIOPvd_SaveAsImgFile(Path("again.pvd").c_str(), doc));
  auto again = Load(Path("again.pvd"));
  ASSERT_TRUE(again);
  ExpectSamePixels(*layers[0], *PlainLayers(again)[0], RectOf(*layers[0]));
}

// Raw rows read in bands across block rows, three channels making alpha
// opaque: every row lands where it belongs.
TEST_F(PvdTest, RawRowsReadAcrossBlockRows) {
  const int w = 5, h = 300, top = -20, left = 3;
  Bytes data;
  for (int c = 0; c < 3; ++c) {
    data = Craft().Append(data).U16(0).b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) data.push_back(static_cast<uint8_t>(y * 3 + c * 50 + x));
  }
  const std::string path = Path("raw.pvd");
  WriteAllBytes(path, File(40, 250, {Record(top, left, top + h, left + w, {0, 1, 2}, SYNTH_FOURCC_NORM, 255, 0x08, "raw")},
                           {data}));
  auto doc = Load(path);
  ASSERT_TRUE(doc);
  const auto layers = PlainLayers(doc);
  ASSERT_EQ(layers.size(), 1u);
  int bad = 0;
  for (int y = 0; y < h && bad < 5; ++y) {
    for (int x = 0; x < w && bad < 5; ++x) {
      TskPixel32 p{0};
      layers[0]->GetPixel(left + x, top + y, &p);
      auto v = [&](int c) { return static_cast<uint8_t>(y * 3 + c * 50 + x); };
      if (p.value != tskPixel32(v(2), v(1), v(0), 255).value) {
        ADD_FAILURE() << "row " << y << " column " << x;
        ++bad;
      }
    }
  }
}

}  // namespace
