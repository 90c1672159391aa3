#pragma once
// A GUI test on a white 400 x 300 document with the brush tool selected and
// the view's first frame drawn: the canvas tests' common start.

#include <memory>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "WholeRedraw.h"
#include "canvex/ImgFile.h"

class WhiteCanvasFixture : public GuiFixture {
 protected:
  explicit WhiteCanvasFixture(int brush_radius = 4) : brush_radius_(brush_radius) {}

  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    ink_ = SelectInkstroke(brush_radius_);
    if (ink_ == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
    child_ = NewWhiteDocument(400, 300);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    ASSERT_TRUE(WaitForFrame(view_));
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }

  // Puts the canvas's middle, image point (200, 150), in the middle of the
  // viewport (in the engine's window pixels) and draws the whole view again,
  // as a scroll-bar drag does: the window point of an image point moves
  // linearly with the view position.
  void CentreCanvas() {
    auto at = [&](double px, double py) {
      const cv::Point2d pos(px, py), mid(200, 150);
      file_->SetViewPos(&pos);
      cv::Point2d w;
      file_->ConvertPosImgToWnd(&mid, &w, 1);
      return w;
    };
    const cv::Point2d b = at(0, 0), ax = at(1, 0) - b, ay = at(0, 1) - b;
    const QWidget* vp = view_->viewport();
    const cv::Point2d mid = cv::Point2d(vp->width(), vp->height()) * vp->devicePixelRatioF() / 2;
    const cv::Point2d want = mid - b;
    const double det = ax.x * ay.y - ay.x * ax.y;
    at((want.x * ay.y - ay.x * want.y) / det, (ax.x * want.y - want.x * ax.y) / det);
    view_->UpdateScrollRanges();
    view_->UpdateScrollPositions();
    PushWholeRedraw(*file_);
  }

  const int brush_radius_;
  ICXTool* ink_ = nullptr;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};
