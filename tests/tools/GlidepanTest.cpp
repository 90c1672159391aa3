// View panning through the loaded plug-in at several zooms, rotations and
// mirrorings: the document point under the pointer follows the pointer.
#include <cmath>

#include "ToolFixture.h"

namespace {

class GlidepanTest : public ToolFixture {
 protected:
  // A white 64 x 48 document whose view is centred on `start`.
  std::shared_ptr<ImgFile> DocumentViewedAt(const cv::Point2d& start) {
    const TskPixel32 white = tskPixel32(255, 255, 255, 255);
    std::shared_ptr<ImgFile> f = c_.CreateNewFile(64, 48, &white);
    if (f) f->SetViewPos(&start);
    return f;
  }
};

TEST_F(GlidepanTest, LoadsFromTheDefaultToolList) {
  ICXTool* t = SelectTool("Glidepan");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetDisplayName(), "表示位置平行移動");
  EXPECT_EQ(t->GetInputDataFlag(), CX_INPUT_DATA_WINDOW_POS);
  EXPECT_FALSE(t->isRevise());
  cv::Mat a = t->GetButtonImg();
  EXPECT_EQ(a.size(), cv::Size(126, 26));
  EXPECT_EQ(a.type(), CV_8UC3);
  cv::Mat b = t->GetButtonImg();
  EXPECT_NE(a.data, b.data);
}

// A pen's positions have fractions: a drag that comes back to where it began
// leaves the view where it was, and the view moves by the pointer's whole
// travel, not by whole window pixels between steps.
TEST_F(GlidepanTest, SubPixelPenDragLeavesTheDocumentUnderThePointer) {
  ICXTool* t = SelectTool("Glidepan");
  ASSERT_NE(t, nullptr);
  const cv::Point2d start(20, 30);
  std::shared_ptr<ImgFile> f = DocumentViewedAt(start);
  ASSERT_NE(f, nullptr);
  _CX_INPUT_DATA d{100.6, 50.7, 1, 0, 0, 0};
  t->OnMouseLButtonDown(1, &d);
  const cv::Point2d path[] = {{101.9, 51.8}, {103.7, 50.2}, {102.4, 52.9}, {104.3, 53.6}};
  for (const cv::Point2d& q : path) {
    d.x = q.x;
    d.y = q.y;
    t->OnMouseLDrag(1, &d);
  }
  cv::Point2d p;
  f->GetViewPos(&p);
  EXPECT_NEAR(p.x - start.x, 104.3 - 100.6, 1e-9);
  EXPECT_NEAR(p.y - start.y, 53.6 - 50.7, 1e-9);
  d.x = 100.6;
  d.y = 50.7;
  t->OnMouseLDrag(1, &d);
  t->OnMouseLButtonUp(1, &d);
  f->GetViewPos(&p);
  EXPECT_NEAR(p.x, start.x, 1e-9);
  EXPECT_NEAR(p.y, start.y, 1e-9);
}

TEST_F(GlidepanTest, DragMovesTheViewPositionInDocumentUnits) {
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
    double want_dx, want_dy;  // for a drag of (+10, +4) window pixels
  };
  const Case cases[] = {
      {100, 0, false, false, 10, 4},  {200, 0, false, false, 5, 2},  {50, 0, false, false, 20, 8},
      {100, 90, false, false, -4, 10}, {200, 90, false, false, -2, 5}, {100, 0, true, false, -10, 4},
      {100, 0, false, true, 10, -4},  {200, 90, true, true, 2, -5},
  };
  ICXTool* t = SelectTool("Glidepan");
  ASSERT_NE(t, nullptr);
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(64, 48, &white);
  ASSERT_NE(f, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.zoom << "% " << k.rot << "deg " << k.flip_h << k.flip_v);
    f->SetViewSize(k.zoom);
    f->SetSpindial(k.rot);
    f->SetSidewend(k.flip_h);
    f->SetTopwend(k.flip_v);
    const cv::Point2d start(20, 30);
    f->SetViewPos(&start);
    _CX_INPUT_DATA d{100, 50, 1, 0, 0, 0};
    t->OnMouseLButtonDown(1, &d);
    d.x = 105;
    t->OnMouseLDrag(1, &d);
    d.x = 110;
    d.y = 54;
    t->OnMouseLDrag(1, &d);
    t->OnMouseLButtonUp(1, &d);
    cv::Point2d p;
    f->GetViewPos(&p);
    EXPECT_NEAR(p.x - start.x, k.want_dx, 1e-9);
    EXPECT_NEAR(p.y - start.y, k.want_dy, 1e-9);
  }
  EXPECT_EQ(f->GetUndoHandleSize(), 1u);  // only the new-document mark
}

// Without an active document a drag pans nothing, not even a document that
// is open but not active.
TEST_F(GlidepanTest, WithoutADocumentNothingHappens) {
  ICXTool* t = SelectTool("Glidepan");
  ASSERT_NE(t, nullptr);
  const cv::Point2d start(20, 30);
  std::shared_ptr<ImgFile> f = DocumentViewedAt(start);
  ASSERT_NE(f, nullptr);
  c_.SetActiveFile(nullptr);
  _CX_INPUT_DATA d{100, 50, 1, 0, 0, 0};
  t->OnMouseLButtonDown(1, &d);
  d.x = 130;
  t->OnMouseLDrag(1, &d);
  t->OnMouseLButtonUp(1, &d);
  cv::Point2d p;
  f->GetViewPos(&p);
  EXPECT_EQ(p, start);
}

}  // namespace
