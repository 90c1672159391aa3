// The one-pass backup of an edit node against the steps it stands for, one
// after the other: the backup takes the target where the marker is 0, the
// marker grows by the over image's alpha, and the target takes the backup
// under the grown marker. Random pixels, absent blocks in every image, and
// rectangles that start inside blocks and cross block edges.
#include <gtest/gtest.h>

#include <random>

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
      IplImageExt target = Image(4, 37, 11), backup = Image(4, 0, 0), marker = Image(1, 0, 0),
                  over = Image(4, 0, 0);
      // The target's blocks right of x = 219 stay absent.
      Fill(target, rng, 5, 219);
      Fill(backup, rng, 5);
      Fill(marker, rng, 60);
      Fill(over, rng, 50);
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
