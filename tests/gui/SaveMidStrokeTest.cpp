// A save while the pen or mouse is still down (a key pressed mid-stroke, or
// the program asked to quit and the user answering "save"): the file holds
// everything the window showed, and whatever the stroke would paint after
// the save is never left unsaved behind a clean document.

#include <QApplication>
#include <QMouseEvent>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "LayerPixels.h"

namespace {

using SaveMidStrokeTest = GuiFixture;

cv::Mat LayerPixels(const ImgFile& file) { return CanvasPixelsOf(file, *file.GetLayerAtIndex(0)); }

void Mouse(QWidget* vp, const ImgFile& file, QEvent::Type type, double x, double y, Qt::MouseButton button,
           Qt::MouseButtons held) {
  const QPointF at = ImgToWnd(file, x, y);
  QMouseEvent ev(type, at, vp->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(vp, &ev);
}

TEST_F(SaveMidStrokeTest, SavedFileHoldsTheStrokeAndNothingIsLeftUnsaved) {
  if (SelectInkstroke() == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* vp = child->GetView()->viewport();
  ASSERT_TRUE(WaitForFrame(child->GetView()));

  Mouse(vp, *file, QEvent::MouseButtonPress, 100, 60, Qt::LeftButton, Qt::LeftButton);
  for (int x = 110; x <= 200; x += 10) Mouse(vp, *file, QEvent::MouseMove, x, 60, Qt::NoButton, Qt::LeftButton);
  QCoreApplication::processEvents();  // the window has marked itself modified
  const std::string path = dir_.File("mid.pvd");
  ASSERT_TRUE(frame_->SaveDocumentAs(child, path));
  for (int x = 210; x <= 300; x += 10) Mouse(vp, *file, QEvent::MouseMove, x, 60, Qt::NoButton, Qt::LeftButton);
  Mouse(vp, *file, QEvent::MouseButtonRelease, 300, 60, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  const cv::Mat shown = LayerPixels(*file);
  const bool modified = child->GetDocument()->IsModified();

  ChildFrame* saved = frame_->OpenDocumentFile(path);
  ASSERT_NE(saved, nullptr);
  auto reopened = saved->GetDocument()->GetImgFile();
  const cv::Mat on_disk = LayerPixels(*reopened);
  // The part drawn before the save is in the file.
  EXPECT_GT(on_disk.at<cv::Vec4b>(60, 150)[0], 200);
  EXPECT_LT(on_disk.at<cv::Vec4b>(60, 150)[2], 128);
  // A clean document is exactly its file.
  if (!modified) {
    EXPECT_EQ(cv::norm(shown, on_disk, cv::NORM_INF), 0.0);
  }
  reopened.reset();
  file.reset();
}

}  // namespace
