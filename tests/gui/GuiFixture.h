#pragma once
// A started engine in a fresh start directory (with the build's plug-ins
// copied in) and a main window, as the program sets them up.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "canvex/ICXTool.h"
#include "platform/WinTypes.h"
#include "tesselkit/TskPixel32.h"

// A tool that records what the engine hands it (window coordinates).
class RecordingTool : public ICXTool {
 public:
  struct Call {
    char kind;  // 'd' down, 'm' drag, 'u' up
    _CX_INPUT_DATA data;
  };
  bool isRevise() override { return false; }
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_WINDOW_POS; }
  void OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'d', *d}); }
  void OnMouseLDrag(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'m', *d}); }
  void OnMouseLButtonUp(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'u', *d}); }
  std::vector<Call> calls;
};

// Waits, handling events, until the condition holds (at most five seconds);
// otherwise a gtest failure that names the condition.
#define ASSERT_EVENTUALLY(cond) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << #cond
#define EXPECT_EVENTUALLY(cond) \
  EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << #cond

// QTest's checking macros report to QTest's own log, which a gtest run never
// reads: a failing QVERIFY would end the test silently as a pass. Use the
// gtest assertions and the macros above instead.
#undef QVERIFY
#undef QCOMPARE
#undef QTRY_VERIFY
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT

class Canvex;
class ImgFile;
class QWidget;
class QFileDialog;
class QSlider;
class QImage;
class MainFrame;
class ChildFrame;
class CanvasView;

// One record of an input-event capture file.
struct CapturedEvent {
  int id = -1;
  unsigned flags = 0;
  unsigned key = 0, modifiers = 0;  // key records
  double x = 0, y = 0, p = 0, azimuth = 0, altitude = 0, random = 0;
};
std::vector<CapturedEvent> ReadCapture(const std::string& path);

// A synthesized pen event (press, move, release) of a stylus with pressure
// and tilt, sent straight to the widget; tilt in degrees. True when the
// widget accepted it (else Qt would make a mouse event of it).
bool SendTablet(QWidget* w, QEvent::Type type, QPointF pos, double pressure, float x_tilt = 0,
                float y_tilt = 0);
// The same with the button that changed and the buttons held after it: the
// pen's tip is its left button, its side buttons the middle and right ones.
bool SendTabletButton(QWidget* w, QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton button,
                      Qt::MouseButtons buttons);
// The window pixel over an image point in the document's current view state.
QPoint ImgToWnd(const ImgFile& file, double x, double y);
// Keeps a picture of a window as a test artifact in the build's
// tests/artifacts/<name>.png (<name>_offscreen.png on the offscreen platform,
// whose fonts differ from a real display's); false when it was not written.
bool SaveScreenshot(const QImage& shot, const std::string& name);
// The centre of a slider's thumb, where a user grabs it.
QPoint SliderHandleCentre(QSlider* slider);
// The pen entering or leaving the tablet's proximity; true when accepted.
bool SendProximity(QWidget* w, QEvent::Type type);
// The same as Qt delivers it from a real tablet: to the application only.
void SendAppProximity(QEvent::Type type);

// Saves a screenshot as tests/artifacts/<folder>/<platform>/<name>.png in
// the build folder: the whole screen on a display (dialogs and the window
// under them), else `widget` (or the active modal window when there is one).
// True when the file was written.
bool SaveScreenshot(const std::string& folder, const std::string& name, QWidget* widget);

class GuiFixture : public ::testing::Test {
 protected:
  GuiFixture();
  ~GuiFixture() override;
  void SetUp() override;
  void TearDown() override;
  void StartEngine();
  void StopEngine();

  // The program quits (the engine writes its files) and starts again in
  // the same start directory, with a new main window.
  void Restart();
  // A new white document of the size through the new-document dialog.
  ChildFrame* NewWhiteDocument(int width, int height);
  // The same with the dialog's background choice: 0 white, 1 black, 2 clear.
  ChildFrame* NewDocument(int width, int height, int background);
  // Waits until the view has delivered a frame drawn after every change made
  // before the call.
  bool WaitForFrame(CanvasView* view);
  // Selects the brush tool with a new hard round brush of the radius in
  // opaque blue; null when the brush tool plug-in is not built.
  ICXTool* SelectInkstroke(int radius = 4);
  // Fills the rectangle of the selected layer with the colour as one history
  // entry named `name`, the way a tool's edit does.
  // Closing the child asks once whether to save; Cancel keeps it open.
  void ExpectClosingAsksOnceAndCancelKeepsIt(ChildFrame* child);
  static void PaintBlock(const std::shared_ptr<ImgFile>& file, RECT r, TskPixel32 colour,
                         const char* name = "block");
  // Runs `step` on each modal window of the type that comes up while `start`
  // runs (a window the step leaves open is rejected, so a failed step cannot
  // hang the run); the number of windows it ran on.
  template <class W>
  [[nodiscard]] static int WithModal(const std::function<void()>& start, const std::function<void(W*)>& step) {
    int seen = 0;
    bool stepping = false;  // a step that handles events must not run itself again
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
      if (stepping || w == nullptr || !w->isVisible()) return;
      stepping = true;
      ++seen;
      step(w);
      if (w->isVisible()) w->reject();
      stepping = false;
    });
    poll.start();
    start();
    poll.stop();
    return seen;
  }

  // The name typed into the dialog's file-name field, then Enter.
  static void TypeFileName(QFileDialog* dlg, const std::string& path);
  // In a save dialog: the first type whose entry starts with `type_start`,
  // then the name typed.
  static void ChooseTypeAndName(QFileDialog* dlg, const QString& type_start, const std::string& path);

  // Set before SetUp: the engine keeps the tool and brush a first start
  // gives (no recording tool is selected).
  bool fresh_start_ = false;
  TempDir dir_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<Canvex> engine_;
  std::unique_ptr<MainFrame> frame_;
  RecordingTool tool_;
  QStringList save_failures_;  // what the frame told the user about failed saves
};
