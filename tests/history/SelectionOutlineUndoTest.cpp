// The selection's outline after undo and redo of a selection step: the step
// repaints the pixels it changed, but whether a pixel is drawn as the
// outline also depends on its neighbours one window pixel away. A selection
// that meets another one's edge must leave the window as a redraw of the
// whole canvas would, at every zoom and in turned and mirrored views.
#include <gtest/gtest.h>

#include <string>

#include "HistTestUtil.h"
#include "canvex/EditMaskHandle.h"

using namespace histtest;

namespace {

constexpr int kW = 200, kH = 150;

// Adds the rectangle to the selection as one history step, as the elliptical
// selection does with its ellipse.
void AddToSelection(const std::shared_ptr<ImgFile>& f, RECT r) {
  auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(f->DoImgFileHandle(sel));
  EditNode* n = sel->CreateEditNode(&r);
  n->m_OverImg.RectFillMask(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                            r.bottom - r.top, 255);
  sel->PushEditNode(&r);
  sel->EndEdit();
  Cycle(f);
}

// After the step's own cycle, the display image against a redraw of the
// whole canvas.
void ExpectAsWholeRedraw(const std::shared_ptr<ImgFile>& f, const std::string& step) {
  SCOPED_TRACE(step);
  Cycle(f);
  const cv::Mat own = f->GetDisplayImg()->clone();
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  const cv::Mat whole = *f->GetDisplayImg();
  cv::Mat diff;
  cv::absdiff(own, whole, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0) << "stale window pixels";
}

TEST(SelectionOutlineUndo, NeighboursOfAStepTakeTheOutlineAsAWholeRedrawWould) {
  struct View {
    const char* name;
    int zoom;
    double rot;
    bool flip_h;
  };
  const View views[] = {
      {"300 %", 300, 0, false}, {"100 %", 100, 0, false}, {"33 %", 33, 0, false},  {"50 %", 50, 0, false},
      {"turned", 150, 30, false}, {"mirrored, turned", 200, 90, true},
  };
  // The second rectangle meets the first one's bottom edge, then its right edge.
  const RECT seconds[] = {{40, 70, 120, 130}, {100, 30, 170, 60}};
  for (const View& v : views) {
    for (const RECT& second : seconds) {
      SCOPED_TRACE(::testing::Message() << v.name << ", second at " << second.left << "," << second.top);
      auto f = NewDoc(kW, kH);
      RECT client{0, 0, 240, 180};
      f->OnWindowReSize(&client);
      f->SetViewSize(v.zoom);
      f->SetSpindial(v.rot);
      f->SetViewFlipH(v.flip_h);
      const cv::Point2d centre(80, 70);  // where the two meet
      f->SetViewPos(&centre);
      auto paper = NewLayer(f, "paper");
      f->AddLayer(std::static_pointer_cast<IImgLayer>(paper));
      const TskPixel32 grey = tskPixel32(128, 128, 128, 255);
      paper->RectFillColor(0, 0, kW, kH, &grey);
      paper->PushUpdateData(Rec(paper->CreateUpdateData(), RECT{}, true));
      f->SetMaskDrawType(MASK_DRAW_TYPE_OUTLINE);
      f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
      Cycle(f);
      ASSERT_NO_FATAL_FAILURE(AddToSelection(f, RECT{20, 20, 100, 70}));
      ASSERT_NO_FATAL_FAILURE(AddToSelection(f, second));
      ExpectAsWholeRedraw(f, "both selected");
      f->Undo(1);
      ExpectAsWholeRedraw(f, "second undone");
      f->Redo(1);
      ExpectAsWholeRedraw(f, "second redone");
    }
  }
}

}  // namespace
