#pragma once
// The brush tool selected with a hard round brush, the brush pane shown and a
// clear 400 x 300 document open, for the tests of the brush pane, the brush
// edit dialog, the brush-size popup and the tool options pane. A texture
// picture sits in the start directory's texture folder.

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "panes/CBrushSelectFrame.h"
#include "panes/CBrushSelectWnd.h"

class BrushGuiTest : public GuiFixture {
 protected:
  static constexpr int kClear = 2;  // the new-document dialog's clear background

  void SetUp() override {
    const std::filesystem::path textures = dir_.path() / "brush_texture";
    std::filesystem::create_directories(textures);
    cv::Mat grain(256, 256, CV_8UC3);
    cv::randu(grain, cv::Scalar::all(0), cv::Scalar::all(256));
    ASSERT_TRUE(cv::imwrite((textures / "grain.png").string(), grain));
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    ink_ = SelectInkstroke(4);
    if (ink_ == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
    pane_ = frame_->GetBrushSelectWnd();
    ASSERT_NE(pane_, nullptr);
    pane_->show();
    grid_ = pane_->Grid();
    child_ = NewDocument(400, 300, kClear);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    ASSERT_TRUE(WaitForFrame(view_));
    ASSERT_EVENTUALLY(grid_->viewport()->width() >= CBrushSelectFrame::kCellSize);
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }

  QPoint Wnd(double x, double y) const { return ImgToWnd(*file_, x, y); }

  // The brush's index in the engine's selected group, -1 when it is not there.
  int IndexOf(const std::shared_ptr<CXBrush>& brush) const {
    for (int i = 0; i < engine_->GetBrushSize(); ++i)
      if (engine_->GetBrushAtIndex(i) == brush) return i;
    return -1;
  }

  // A cell's middle in the grid's viewport.
  QPoint CellCentre(int cell) const { return grid_->CellRect(cell).center() - grid_->GetScrollPosition(); }
  // Scrolls the grid so that the cell's row is on top (or as far as it goes).
  void ScrollToCell(int cell) {
    grid_->ScrollToDevicePosition(QPoint(0, grid_->CellRect(cell).top()));
    grid_->viewport()->repaint();
  }
  void ClickCell(int cell, Qt::MouseButton button = Qt::LeftButton) {
    ScrollToCell(cell);
    QTest::mouseClick(grid_->viewport(), button, {}, CellCentre(cell));
  }

  // Opens a cell's menu with the right button and chooses the item.
  void ChooseFromCellMenu(int cell, const QString& item) {
    bool chosen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      poll.stop();
      for (QAction* act : menu->actions()) {
        if (act->text() == item) {
          menu->setActiveAction(act);
          QTest::keyClick(menu, Qt::Key_Return);
          chosen = true;
        }
      }
      if (!chosen) menu->close();
    });
    poll.start();
    ScrollToCell(cell);
    QTest::mousePress(grid_->viewport(), Qt::RightButton, {}, CellCentre(cell));
    QTest::mouseRelease(grid_->viewport(), Qt::RightButton, {}, CellCentre(cell));
    poll.stop();
    EXPECT_TRUE(chosen) << item.toStdString();
  }

  // A horizontal mouse stroke in image coordinates.
  void Stroke(double y, double x0 = 60, double x1 = 340, double step = 4) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, Wnd(x0, y));
    for (double x = x0 + step; x < x1; x += step) QTest::mouseMove(vp, Wnd(x, y));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, Wnd(x1, y));
    ASSERT_TRUE(WaitForFrame(view_));
  }

  // The selected layer's pixels (BGRA).
  cv::Mat LayerPixels() const {
    const cv::Size size = file_->GetImgSize();
    cv::Mat m = cv::Mat::zeros(size, CV_8UC4);
    file_->GetSelectLayer().lock()->CopyLayerImage(&m, 0, 0, 0, 0, size.width, size.height, nullptr);
    return m;
  }
  cv::Mat LayerAlpha() const {
    cv::Mat alpha;
    cv::extractChannel(LayerPixels(), alpha, 3);
    return alpha;
  }
  // How many pixels of column x within `band` rows of y the stroke covered.
  // A hard round brush of radius r covers 2r + 1 pixels across, and an
  // edge pixel on either side may take a little of it.
  static void ExpectWidthOfRadius(int width, int radius) {
    EXPECT_GE(width, 2 * radius - 1) << "radius " << radius;
    EXPECT_LE(width, 2 * radius + 2) << "radius " << radius;
  }
  static int StrokeWidth(const cv::Mat& alpha, int x, int y, int band = 60) {
    int n = 0;
    for (int r = std::max(0, y - band); r < std::min(alpha.rows, y + band); ++r) n += alpha.at<uint8_t>(r, x) > 0;
    return n;
  }

  // Pixels of a preview picture that are not white.
  static int InkedPixels(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }

  // The whole screen under a display (floating windows included), else the widget.
  static void Shot(QWidget* w, const char* name) {
    QCoreApplication::processEvents();
    const std::filesystem::path dir = std::filesystem::path(CX_RUN_DIR).parent_path() / "tests" / "artifacts" /
                                      "brush" / QGuiApplication::platformName().toStdString();
    std::filesystem::create_directories(dir);
    QPixmap pm;
    if (QGuiApplication::platformName() != "offscreen") pm = QGuiApplication::primaryScreen()->grabWindow(0);
    if (pm.isNull()) pm = w->grab();
    EXPECT_TRUE(pm.save(QString::fromStdString((dir / (std::string(name) + ".png")).string())));
  }

  ICXTool* ink_ = nullptr;
  CBrushSelectWnd* pane_ = nullptr;
  CBrushSelectFrame* grid_ = nullptr;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};
