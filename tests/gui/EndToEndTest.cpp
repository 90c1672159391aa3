// A new user's first session, driven as the user drives it: a fresh start
// directory, File > New, the brush tool picked in the palette, strokes with
// the default brush before and after a wheel zoom and a mirror, space held
// with auto-repeat and let go, a PNG and a JPEG opened through the open
// dialog, the picture saved as PNG and JPEG through the save dialog, and a
// quit that asks nothing. Every step leaves a screenshot in
// tests/artifacts/session/<platform>/ of the build folder.

#include <cmath>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "NewFileDialog.h"
#include "PlatformHooks.h"
#include "ToolPane.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"

namespace {

namespace fs = std::filesystem;

bool IsDark(QRgb p) { return qRed(p) < 96 && qGreen(p) < 96 && qBlue(p) < 96; }

class SessionTest : public GuiFixture {
 protected:
  SessionTest() { fresh_start_ = true; }

  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    // As main() sets the program up; alerts are collected instead of shown.
    InstallPlatformHooks(frame_.get());
    platform::SetAlertHook([this](const std::string& text) { alerts_ << QString::fromStdString(text); });
    qApp->installEventFilter(&key_hook_);
    frame_->m_AskSaveChanges = [this](const QString& title) {
      questions_ << title;
      return int(QMessageBox::Cancel);
    };
    frame_->m_AskSaveAll = [this](const QStringList& titles) {
      questions_ << titles;
      return int(QMessageBox::Cancel);
    };
  }
  void TearDown() override {
    qApp->removeEventFilter(&key_hook_);
    RemovePlatformHooks();
    file_.reset();
    GuiFixture::TearDown();
  }

  void Shot(const char* name) { EXPECT_TRUE(SaveScreenshot("session", name, frame_.get())); }

  QPoint Wnd(double x, double y) const { return ImgToWnd(*file_, x, y); }
  cv::Point2d Img(QPoint w) const {
    const cv::Point2d in(w.x(), w.y());
    cv::Point2d out;
    file_->ConvertPosWndToImg(&in, &out);
    return out;
  }
  // The default brush is one pixel wide: a point counts as painted when a
  // pixel next to it is.
  bool LayerDarkNear(cv::Point2d c) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        TskPixel32 p{0};
        file_->GetSelectLayer().lock()->GetPixel(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy, &p);
        if (p.a > 200 && p.r < 96 && p.g < 96 && p.b < 96) return true;
      }
    }
    return false;
  }

  // A drag over the viewport through window points.
  void Stroke(const std::vector<QPoint>& points) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, points.front());
    for (size_t i = 1; i < points.size(); ++i) QTest::mouseMove(vp, points[i]);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, points.back());
  }
  // The frame shows image point (x, y) dark where the current view puts it.
  bool FrameDarkAt(double x, double y) {
    const QPoint w = Wnd(x, y);
    const int r = file_->GetViewSize() >= 200 ? 2 : 1;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const QPoint q = w + QPoint(dx, dy);
        if (view_->LastFrame().rect().contains(q) && IsDark(view_->LastFrame().pixel(q))) return true;
      }
    }
    return false;
  }
  // Waits for a frame drawn after everything so far that shows every point.
  bool FrameShows(const std::vector<cv::Point2d>& points) {
    return QTest::qWaitFor(
        [&] {
          if (!WaitForFrame(view_)) return false;
          for (const auto& p : points) {
            if (!FrameDarkAt(p.x, p.y)) return false;
          }
          return true;
        },
        5000);
  }
  QAction* MenuAction(const QString& menu, const QString& item) {
    for (QAction* top : frame_->menuBar()->actions()) {
      if (top->text() != menu || top->menu() == nullptr) continue;
      for (QAction* a : top->menu()->actions()) {
        if (a->text() == item) return a;
      }
    }
    return nullptr;
  }
  void SaveAs(const QString& filter_start, const std::string& path) {
    EXPECT_EQ(WithModal<QFileDialog>([&] { frame_->OnCommand(ID_FILE_SAVE_AS); },
                                     [&](QFileDialog* dlg) { ChooseTypeAndName(dlg, filter_start, path); }),
              1);
  }

  KeyHookFilter key_hook_;
  QStringList alerts_, questions_;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};

TEST_F(SessionTest, ANewUsersFirstSession) {
  Shot("01_start");
  // A first start: black on white, a brush in hand.
  EXPECT_EQ(engine_->GetSelectFGColor().value, 0xFF000000u);
  EXPECT_EQ(engine_->GetSelectBGColor().value, 0xFFFFFFFFu);
  ASSERT_NE(engine_->GetSelectBrush(), nullptr);

  // File > New, 800 x 600 pixels on white.
  EXPECT_EQ(WithModal<NewFileDialog>([&] { MenuAction("ファイル", "新規作成")->trigger(); },
                                     [&](NewFileDialog* dlg) {
                                       EXPECT_EQ(dlg->windowTitle(), "新規作成");
                                       dlg->UnitBox()->setCurrentIndex(0);
                                       dlg->WidthEdit()->setText("800");
                                       dlg->HeightEdit()->setText("600");
                                       Shot("02_new_document_dialog");
                                       QMetaObject::invokeMethod(dlg, "accept");
                                     }),
            1);
  child_ = qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
  ASSERT_NE(child_, nullptr);
  file_ = child_->GetDocument()->GetImgFile();
  view_ = child_->GetView();
  ASSERT_EQ(file_->GetImgSize(), cv::Size(800, 600));
  EXPECT_TRUE(frame_->windowTitle().endsWith(" - untitled*"));

  // The brush tool, clicked in the palette.
  ICXTool* brush = engine_->GetCXToolFromName("Inkstroke");
  ASSERT_NE(brush, nullptr);
  bool clicked = false;
  for (ToolPanel* panel : frame_->GetToolPane()->Frame()->Panels()) {
    for (size_t k = 0; k < panel->Buttons().size(); ++k) {
      if (panel->Buttons()[k].tool != brush || clicked) continue;
      const int columns = std::max(1, panel->width() / kToolButtonW);
      const QPoint cell(kToolButtonW * (static_cast<int>(k) % columns) + kToolButtonW / 2,
                        kToolButtonH * (static_cast<int>(k) / columns) + kToolButtonH / 2);
      QTest::mouseClick(panel, Qt::LeftButton, {}, cell);
      clicked = true;
    }
  }
  ASSERT_TRUE(clicked);
  ASSERT_EQ(engine_->GetSelectTool(), brush);

  // A stroke with the default brush.
  std::vector<QPoint> first;
  for (int x = 100; x <= 300; x += 10) first.push_back(Wnd(x, 100 + (x - 100) / 4));
  Stroke(first);
  EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();
  const std::vector<cv::Point2d> first_line = {{160, 115}, {200, 125}, {240, 135}};
  for (const auto& p : first_line) EXPECT_TRUE(LayerDarkNear(p)) << p.x;
  EXPECT_TRUE(FrameShows(first_line));
  Shot("03_first_stroke");

  // Two wheel steps over the canvas: the point under the cursor stays, the
  // whole view is drawn at the new zoom at once.
  const QPoint cursor = Wnd(200, 140);
  for (int step = 0; step < 2; ++step) {
    QWheelEvent wheel(QPointF(cursor), view_->viewport()->mapToGlobal(QPointF(cursor)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &wheel);
  }
  EXPECT_EQ(file_->GetViewSize(), 200);
  EXPECT_NEAR(Img(cursor).x, 200, 0.5);
  EXPECT_NEAR(Img(cursor).y, 140, 0.5);
  EXPECT_TRUE(FrameShows(first_line));
  // A stroke after the zoom lands under the cursor.
  const QPoint at = cursor + QPoint(-80, 60);
  Stroke({at, at + QPoint(40, 0), at + QPoint(80, 0)});
  const cv::Point2d landed = Img(at + QPoint(40, 0));
  EXPECT_TRUE(LayerDarkNear(landed));
  EXPECT_TRUE(FrameShows({landed}));
  Shot("04_zoomed_stroke");

  // Mirrored from the menu: drawn at once; a stroke still lands under the cursor.
  MenuAction("表示", "左右反転")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return file_->IsSidewend(); }, 5000));
  EXPECT_TRUE(FrameShows(first_line));
  const QPoint mirrored_at = Wnd(200, 125) + QPoint(60, -100);
  Stroke({mirrored_at, mirrored_at + QPoint(0, 40), mirrored_at + QPoint(0, 80)});
  const cv::Point2d mirrored_landed = Img(mirrored_at + QPoint(0, 40));
  EXPECT_TRUE(LayerDarkNear(mirrored_landed));
  EXPECT_TRUE(FrameShows({mirrored_landed, first_line[1]}));
  Shot("05_mirrored_stroke");

  // Space held past the tool-shift time, with the release/press pairs of
  // auto-repeat, pans; letting go gives the brush back.
  QWindow* window = frame_->windowHandle();
  ICXTool* pan = engine_->GetCXToolFromName("Glidepan");
  QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, " ", false);
  EXPECT_EQ(engine_->GetSelectTool(), pan);
  QElapsedTimer held;
  held.start();
  while (held.elapsed() <= static_cast<qint64>(engine_->GetCXConfig()->toolshift_time) + 200) {
    QTest::qWait(30);  // the keyboard's repeat rate
    QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, " ", true);
    QTest::simulateEvent(window, true, Qt::Key_Space, Qt::NoModifier, " ", true);
  }
  EXPECT_EQ(engine_->GetSelectTool(), pan);
  QTest::simulateEvent(window, false, Qt::Key_Space, Qt::NoModifier, " ", false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return engine_->GetSelectTool() == brush; }, 5000));
  Shot("06_space_let_go");

  // A PNG and a JPEG opened through the open dialog.
  const std::string png = dir_.File("photo.png"), jpg = dir_.File("photo.jpg");
  cv::Mat photo(240, 320, CV_8UC3);
  for (int y = 0; y < photo.rows; ++y) {
    for (int x = 0; x < photo.cols; ++x) photo.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y, 128);
  }
  ASSERT_TRUE(cv::imwrite(png, photo));
  ASSERT_TRUE(cv::imwrite(jpg, photo));
  for (const std::string& path : {png, jpg}) {
    EXPECT_EQ(WithModal<QFileDialog>([&] { frame_->OnCommand(ID_FILE_OPEN); },
                                     [&](QFileDialog* dlg) {
                                       // The pictures people use come right after the native format.
                                       const QStringList filters = dlg->nameFilters();
                                       ASSERT_GE(filters.size(), 4);
                                       EXPECT_TRUE(filters[2].startsWith("PNG")) << filters[2].toStdString();
                                       EXPECT_TRUE(filters[3].startsWith("JPEG")) << filters[3].toStdString();
                                       if (path == png) Shot("07_open_dialog");
                                       TypeFileName(dlg, path);
                                     }),
              1);
    auto* opened = qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetDocument()->GetPathName(), path);
    EXPECT_EQ(opened->GetDocument()->GetImgFile()->GetImgSize(), cv::Size(320, 240));
    EXPECT_FALSE(opened->GetDocument()->IsModified());
  }
  Shot("08_opened_png_and_jpeg");

  // The painting saved as PNG, then as JPEG (flattened onto white).
  frame_->MdiArea()->setActiveSubWindow(child_);
  // Back at the painting, zoomed and mirrored as it was left.
  EXPECT_TRUE(FrameShows({first_line[1], mirrored_landed}));
  SaveAs("PNG", dir_.File("painting"));
  EXPECT_EQ(child_->GetDocument()->GetPathName(), dir_.File("painting.png"));
  // The darkest byte near the stroke's middle, in the saved file.
  auto darkest = [](const cv::Mat& m) {
    double low = 255;
    cv::Mat grey;
    cv::cvtColor(m(cv::Rect(198, 123, 5, 5)), grey, m.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::minMaxLoc(grey, &low);
    return low;
  };
  const cv::Mat saved_png = cv::imread(dir_.File("painting.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(saved_png.type(), CV_8UC4);
  EXPECT_LT(darkest(saved_png), 96);
  SaveAs("JPEG", dir_.File("painting"));
  const cv::Mat saved_jpg = cv::imread(dir_.File("painting.jpg"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(saved_jpg.type(), CV_8UC3);
  EXPECT_GT(saved_jpg.at<cv::Vec3b>(10, 10)[0], 240);  // the white canvas
  EXPECT_LT(darkest(saved_jpg), 96);  // the stroke
  EXPECT_FALSE(child_->GetDocument()->IsModified());
  EXPECT_TRUE(frame_->windowTitle().endsWith(" - painting.jpg")) << frame_->windowTitle().toStdString();
  Shot("09_saved");

  // Quit: nothing is left unsaved, so nothing is asked.
  view_ = nullptr;
  file_.reset();
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(questions_.isEmpty()) << questions_.join(", ").toStdString();
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();
}

}  // namespace
