// The one-pass backup of an edit node, and the one-pass apply of a layer
// node, against the steps they stand for, one after the other: the backup
// takes the target where the marker is 0, the marker grows by the over
// image's alpha, the target takes the backup under the grown marker (and the
// layer's blend lays the over image). Random pixels, absent blocks in every
// image, and rectangles that start inside blocks and cross block edges.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/SynthFourCC.h"
#include "compositing/BlendRules.h"
#include "compositing/RowDispatch.h"
#include "document/BackupRows.h"
#include "document/EditNodeApply.h"
#include "document/EditNodeBackup.h"
#include "platform/WinTypes.h"

namespace {

using namespace document_detail;

constexpr int kW = 300, kH = 200;

// An image whose block grid is shifted by (px, py), so rectangles cross
// block edges at other places than in the others.
IplImageExt Image(int ch, int px, int py) {
  IplImageExt img;
  img.Init(kW - px, kH - py, 8, ch);
  img.ExtendImage(px, py, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP);
  return img;
}

// Random pixels in some blocks: every block of a 64-pixel grid left of
// `x_end` is filled with probability 3/4, `zero_percent` of its bytes 0.
void Fill(IplImageExt& img, std::mt19937& rng, int zero_percent, int x_end = kW) {
  const int ch = img.GetChannels();
  std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
  for (int by = 0; by < kH; by += 64)
    for (int bx = 0; bx < x_end; bx += 64) {
      if (pct(rng) < 25) continue;
      const int w = std::min(64, x_end - bx), h = std::min(64, kH - by);
      cv::Mat m(h, w, CV_8UC(ch));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * ch; ++x) m.ptr<uint8_t>(y)[x] = pct(rng) < zero_percent ? 0 : byte(rng);
      img.ImgBlt(bx, by, w, h, m, 0, 0, IPLEXT_RASTER_CODE_COPY);
    }
}

IplImageExt Copy(const IplImageExt& src, int px, int py) {
  IplImageExt img = Image(src.GetChannels(), px, py);
  img.ImgBlt(0, 0, kW, kH, &src, 0, 0, IPLEXT_RASTER_CODE_COPY);
  return img;
}

std::string FirstDifference(const IplImageExt& a, const IplImageExt& b) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      TskPixel32 p, q;
      p.value = q.value = 0;
      a.GetPixel(x, y, &p);
      b.GetPixel(x, y, &q);
      if (p.value != q.value)
        return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.value) + " want " +
               std::to_string(q.value);
    }
  return "";
}

// A target on a shifted grid whose blocks right of x = 219 stay absent, and
// a node's backup, marker and over image: random pixels, absent blocks.
struct NodeImages {
  IplImageExt target = Image(4, 37, 11), backup = Image(4, 0, 0), marker = Image(1, 0, 0), over = Image(4, 0, 0);
  explicit NodeImages(std::mt19937& rng) {
    Fill(target, rng, 5, 219);
    Fill(backup, rng, 5);
    Fill(marker, rng, 60);
    Fill(over, rng, 50);
  }
};

// The marking written pixel by pixel: the over image's alpha where non-zero.
void MarkByPixel(IplImageExt& marker, const IplImageExt& over, RECT r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      TskPixel32 o;
      o.value = 0;
      if (!over.GetPixel(x, y, &o) || o.a == 0) continue;
      marker.SetMaskData(x, y, o.a);
    }
}

TEST(EditNodeBackup, OnePassEqualsCopyMarkAndPutBack) {
  std::mt19937 rng(23);
  const RECT rects[] = {{0, 0, kW, kH}, {3, 5, 40, 29}, {97, 61, 170, 150}, {120, 0, 131, 200}, {250, 190, 300, 200}};
  for (const bool restore : {true, false}) {
    for (const RECT& r : rects) {
      SCOPED_TRACE(::testing::Message() << "restore " << restore << " rect " << r.left << "," << r.top << " "
                                        << r.right << "," << r.bottom);
      NodeImages images(rng);
      IplImageExt &target = images.target, &backup = images.backup, &marker = images.marker,
                  &over = images.over;
      IplImageExt want_target = Copy(target, 37, 11), want_backup = Copy(backup, 0, 0),
                  want_marker = Copy(marker, 0, 0);
      const int w = r.right - r.left, h = r.bottom - r.top;

      CopyToEditNodeBackup(&want_backup, r.left, r.top, w, h, &want_target, r.left, r.top, &want_marker, r.left,
                           r.top);
      MarkByPixel(want_marker, over, r);
      if (restore)
        want_target.ImgBlt(r.left, r.top, w, h, &want_backup, r.left, r.top, IPLEXT_RASTER_CODE_MASK_COPY,
                           &want_marker, r.left, r.top);

      const bool absent =
          SyncEditNodeBackup(&backup, r.left, r.top, w, h, &target, r.left, r.top, &marker, r.left, r.top, restore);
      MarkEditNodeBackup(&marker, r.left, r.top, w, h, &over, r.left, r.top);
      if (restore && absent)
        RestoreWhereTargetAbsent(&backup, r.left, r.top, w, h, &target, r.left, r.top, &marker, r.left, r.top);

      EXPECT_EQ(FirstDifference(backup, want_backup), "") << "backup";
      EXPECT_EQ(FirstDifference(marker, want_marker), "") << "marker";
      EXPECT_EQ(FirstDifference(target, want_target), "") << "target";
    }
  }
}

// Which blocks an image holds, by position of the block's first pixel.
std::vector<std::pair<int, int>> BlocksOf(const IplImageExt& img) {
  std::vector<std::pair<int, int>> out;
  for (int y = -(img.y0 & TSK_BLOCK_MASK); y < img.GetHeight(); y += TSK_BLOCK_SIZE)
    for (int x = -(img.x0 & TSK_BLOCK_MASK); x < img.GetWidth(); x += TSK_BLOCK_SIZE)
      if (img.GetBlockImgFromPos(std::max(x, 0), std::max(y, 0))) out.emplace_back(x, y);
  return out;
}

// The one-pass apply of a layer node against the four steps one after the
// other (the backup, the marking, the put-back where the target is absent,
// the layer's blend through LayerSynthesizerMG). The target's grid is
// shifted and its right part absent; the selection lies in document
// coordinates away from the images'; some blends keep the target's alpha.
TEST(EditNodeBackup, OnePassLayEqualsTheStepsOneByOne) {
  struct Blend {
    SynthFourCC code;
    bool lock_alpha;
    double opacity;
  };
  const Blend blends[] = {{SYNTH_FOURCC_NORM, false, 1.0}, {SYNTH_FOURCC_MUL, true, 1.0},
                          {SYNTH_FOURCC_NORM, true, 0.5}, {SYNTH_FOURCC_SCRN, false, 1.0}};
  const RECT rects[] = {{0, 0, kW, kH}, {3, 5, 40, 29}, {97, 61, 170, 150}, {120, 0, 131, 200}, {250, 190, 300, 200},
                        {200, 100, 260, 140}};
  constexpr int kMaskX = 7, kMaskY = 3;  // the images' (0, 0) in the document
  std::mt19937 rng(41);
  cv::Mat selection(kH + 10, kW + 20, CV_8UC1);
  cv::randu(selection, 0, 256);
  selection(cv::Rect(0, 0, 90, 60)).setTo(0);
  selection(cv::Rect(150, 40, 80, 80)).setTo(255);
  for (const Blend& blend : blends) {
    const auto* mode_rows = cx::compositing::FindLayerModeRows(blend.code);
    ASSERT_NE(mode_rows, nullptr);
    for (const bool restore : {false, true}) {
      for (const bool masked : {false, true}) {
        for (const RECT& r : rects) {
          SCOPED_TRACE(::testing::Message() << "mode " << blend.code << " lock " << blend.lock_alpha << " restore "
                                            << restore << " mask " << masked << " rect " << r.left << "," << r.top
                                            << " " << r.right << "," << r.bottom);
          NodeImages images(rng);
          IplImageExt &target = images.target, &backup = images.backup, &marker = images.marker,
                      &over = images.over;
          IplImageExt want_target, want_backup, want_marker;
          target.Copy(&want_target);
          backup.Copy(&want_backup);
          marker.Copy(&want_marker);
          const int w = r.right - r.left, h = r.bottom - r.top;
          const cv::Mat* mask = masked ? &selection : nullptr;

          const bool absent = SyncEditNodeBackup(&want_backup, r.left, r.top, w, h, &want_target, r.left, r.top,
                                                 &want_marker, r.left, r.top, restore);
          MarkEditNodeBackup(&want_marker, r.left, r.top, w, h, &over, r.left, r.top);
          if (restore && absent)
            RestoreWhereTargetAbsent(&want_backup, r.left, r.top, w, h, &want_target, r.left, r.top, &want_marker,
                                     r.left, r.top);
          if (blend.lock_alpha)
            LayerSynthesizerMG::BlendSynthLockPixelAlpha(blend.code, blend.opacity, &want_target, r.left, r.top, w,
                                                         h, &want_backup, r.left, r.top, &over, r.left, r.top, mask,
                                                         r.left + kMaskX, r.top + kMaskY);
          else
            LayerSynthesizerMG::BlendSynth(blend.code, blend.opacity, &want_target, r.left, r.top, w, h,
                                           &want_backup, r.left, r.top, &over, r.left, r.top, mask, r.left + kMaskX,
                                           r.top + kMaskY);

          const LayRows rows{blend.lock_alpha ? mode_rows->blend_lock_rows : mode_rows->blend_rows,
                             cx::compositing::OpacityLevel(blend.opacity), mask};
          ASSERT_TRUE(LayEditNodeOnePass(&backup, &marker, &over, r.left, r.top, w, h, &target, r.left, r.top,
                                         r.left + kMaskX, r.top + kMaskY, restore, rows));

          EXPECT_EQ(FirstDifference(backup, want_backup), "") << "backup";
          EXPECT_EQ(FirstDifference(marker, want_marker), "") << "marker";
          EXPECT_EQ(FirstDifference(target, want_target), "") << "target";
          EXPECT_EQ(BlocksOf(backup), BlocksOf(want_backup)) << "backup blocks";
          EXPECT_EQ(BlocksOf(marker), BlocksOf(want_marker)) << "marker blocks";
          EXPECT_EQ(BlocksOf(target), BlocksOf(want_target)) << "target blocks";
        }
      }
    }
  }
}

// Where the one pass does not fit it does nothing and says so: a selection
// that does not hold the rectangle, node images of another size or grid.
TEST(EditNodeBackup, OnePassLayRefusesWhatItCannotDoAlike) {
  std::mt19937 rng(5);
  const auto* norm = cx::compositing::FindLayerModeRows(SYNTH_FOURCC_NORM);
  ASSERT_NE(norm, nullptr);
  const cv::Mat small(50, 50, CV_8UC1, cv::Scalar(255));
  struct Case {
    const char* what;
    int over_px;      // the over image's grid shift
    int over_less;    // how much narrower the over image is
    const cv::Mat* mask;
  };
  const Case cases[] = {{"selection too small", 0, 0, &small},
                        {"over image on another grid", 5, 0, nullptr},
                        {"over image narrower", 0, 10, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IplImageExt target = Image(4, 0, 0), backup = Image(4, 0, 0), marker = Image(1, 0, 0), over;
    over.Init(kW - c.over_px - c.over_less, kH, 8, 4);
    if (c.over_px) over.ExtendImage(c.over_px, 0, IplImageExt::EXTEND_LEFT);
    Fill(target, rng, 5);
    Fill(over, rng, 50, kW - c.over_less);
    IplImageExt before;
    target.Copy(&before);
    const LayRows rows{norm->blend_rows, cx::compositing::OpacityLevel(1.0), c.mask};
    EXPECT_FALSE(LayEditNodeOnePass(&backup, &marker, &over, 20, 20, 60, 60, &target, 20, 20, 20, 20, false, rows));
    EXPECT_EQ(FirstDifference(target, before), "");
    EXPECT_TRUE(BlocksOf(backup).empty());
    EXPECT_TRUE(BlocksOf(marker).empty());
  }
}

// The backup and marking of a piece's rows, eight pixels a step, against the
// four-pixel row on each row: one to three rows, each image with its own row
// step, every length from one group of eight to five (every tail after the
// whole groups), every start within a 32-byte line, with and without the
// put-back, markers all 0, all set or mixed, over alphas all 0, all set or
// mixed. The last rows end where their heap blocks end, so
// AddressSanitizer reports a read past a row.
TEST(EditNodeBackup, WideBackupRowsEqualTheFourPixelRow) {
  if (cx::compositing::SupportedSimdLevel() != cx::compositing::SimdLevel::kAvx2) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(17);
  auto fill = [&](uint8_t* p, size_t bytes, int kind, int stride, int at) {
    for (size_t i = 0; i < bytes; ++i) {
      const bool key = static_cast<int>(i % stride) == at;
      p[i] = static_cast<uint8_t>(rng());
      if (key && kind == 0) p[i] = 0;
      if (key && kind == 1 && p[i] == 0) p[i] = 1;
      if (key && kind == 2 && rng() % 2) p[i] = 0;
    }
  };
  for (int n = 8; n <= 40; ++n) {
    for (int start = 0; start < 8; ++start) {
      for (int kinds = 0; kinds < 18; ++kinds) {
        const int marker_kind = kinds % 3, over_kind = kinds / 3 % 3;
        const bool restore = kinds >= 9;
        const int rows = 1 + (n + kinds) % 3;
        // Row steps in pixels: the images' rows lie apart differently.
        const size_t bs = start + n + 3, ts = start + n + 1, ms = start + n + 5, os = start + n + 2;
        const size_t last = static_cast<size_t>(rows - 1);
        std::vector<uint8_t> b(4 * (bs * last + start + n)), t(4 * (ts * last + start + n)),
            m(ms * last + start + n), o(4 * (os * last + start + n));
        fill(b.data(), b.size(), 2, 4, 3);
        fill(t.data(), t.size(), 2, 4, 3);
        fill(m.data(), m.size(), marker_kind, 1, 0);
        fill(o.data(), o.size(), over_kind, 4, 3);
        auto b2 = b, t2 = t, m2 = m;
        for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
          SyncMarkRowBGRA(b.data() + 4 * (bs * r + start), t.data() + 4 * (ts * r + start),
                          m.data() + ms * r + start, o.data() + 4 * (os * r + start), n, restore);
        }
        SyncMarkRowsBGRAAvx2({b2.data() + 4 * start, 4 * bs, t2.data() + 4 * start, 4 * ts, m2.data() + start, ms,
                              o.data() + 4 * start, 4 * os, n, rows},
                             restore);
        ASSERT_EQ(b2, b) << "backup n=" << n << " start=" << start << " kinds=" << kinds << " rows=" << rows;
        ASSERT_EQ(t2, t) << "target n=" << n << " start=" << start << " kinds=" << kinds << " rows=" << rows;
        ASSERT_EQ(m2, m) << "marker n=" << n << " start=" << start << " kinds=" << kinds << " rows=" << rows;
      }
    }
  }
}

}  // namespace

namespace {

cv::Mat Bytes(const IplImageExt& img) {
  cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC(img.GetChannels()), cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

bool Same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

}  // namespace

// A fixed node's whole blocks change places with the target's on undo and
// redo; a copy of the node taken back does the same. When the target's image was replaced in between by one whose blocks
// lie elsewhere (a layer cut back and grown again), the pixels still change
// places, through a spare block: redo and undo give the same bytes.
TEST(EditNodeBackup, TakeBackAndRedoFollowATargetWhoseBlocksMoved) {
  constexpr int kSide = 384;
  std::mt19937 rng(7);
  IplImageExt target;
  target.Init(kSide, kSide, 8, 4);
  Fill(target, rng, 30);
  EditNode node;
  node.m_OverImg.InitToEqualSize(&target, 8, 4);
  node.m_BackupImg.InitToEqualSize(&target, 8, 4);
  node.m_BackupMarkImg.InitToEqualSize(&target, 8, 1);
  node.m_NodeRect = RECT{0, 0, kSide, kSide};
  node.m_BltRect = RECT{60, 70, 330, 300};  // block (1, 1) whole, its neighbours in part
  node.m_OverImg.RectFillColor(60, 70, 270, 230, tskPixel32(10, 200, 90, 170));
  node.m_OverImg.RectFillColor(150, 150, 20, 20, tskPixel32(0, 0, 0, 0));  // untouched pixels inside
  const auto copy_over = [](IplImageExt* dst) {
    return [dst](EditNode& n, const NodeSpan& s) {
      dst->ImgBlt(s.tx, s.ty, s.w, s.h, &n.m_OverImg, s.nx, s.ny, IPLEXT_RASTER_CODE_MASK_COPY, &n.m_BackupMarkImg,
                  s.nx, s.ny);
    };
  };
  const cv::Mat before = Bytes(target);
  const NodeTarget t{&target, RECT{0, 0, kSide, kSide}, true};
  EditNodeWork::Apply(&node, t, node.m_BltRect, copy_over(&target));
  node.m_IsFixed = true;
  const cv::Mat applied = Bytes(target);
  ASSERT_FALSE(Same(before, applied));
  EditNodeWork::TakeBack(&node, t, node.m_BltRect);
  ASSERT_TRUE(Same(Bytes(target), before));

  // A copy of the taken-back node stands for it: its backup holds the node's
  // result in the exchanged blocks, and it knows so.
  {
    IplImageExt other;
    target.Copy(&other);
    EditNode copy(node);
    const NodeTarget o{&other, t.rect, true};
    EditNodeWork::Apply(&copy, o, copy.m_BltRect, copy_over(&other));
    EXPECT_TRUE(Same(Bytes(other), applied)) << "the copy redone";
    EditNodeWork::TakeBack(&copy, o, copy.m_BltRect);
    EXPECT_TRUE(Same(Bytes(other), before)) << "the copy undone";
  }

  // The same pixels in an image whose grid starts 5 and 3 pixels further in.
  const RECT cut{5, 3, kSide, kSide};
  IplImageExt moved;
  moved.Init(kSide - 5, kSide - 3, 8, 4);
  moved.ImgBlt(0, 0, moved.GetWidth(), moved.GetHeight(), &target, 5, 3, IPLEXT_RASTER_CODE_COPY);
  const NodeTarget m{&moved, cut, true};
  const cv::Rect inside(5, 3, kSide - 5, kSide - 3);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EditNodeWork::Apply(&node, m, node.m_BltRect, copy_over(&moved));
    EXPECT_TRUE(Same(Bytes(moved), applied(inside))) << "redo";
    EditNodeWork::TakeBack(&node, m, node.m_BltRect);
    EXPECT_TRUE(Same(Bytes(moved), before(inside))) << "undo";
  }
}
