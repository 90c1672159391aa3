// View panning through the loaded plug-in at several zooms, rotations and
// mirrorings: the document point under the pointer follows the pointer.
#include <cmath>

#include "ToolFixture.h"

namespace {

class GlidepanTest : public ToolFixture {};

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
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> f = c_.CreateNewFile(64, 48, &white);
  ASSERT_NE(f, nullptr);
  const cv::Point2d start(20, 30);
  f->SetViewPos(&start);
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
