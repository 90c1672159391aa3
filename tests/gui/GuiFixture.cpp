/*
 * Drives the real main window from tests: synthetic pen events, dialogs filled in by code,
 * screenshots and painted blocks. The fixture's SetUp fills a temporary start directory, moves the
 * process into it and lets StartEngine build the engine, then the frame on top of it; StopEngine
 * takes them down in the reverse order, and Restart runs both over the same directory. The engine
 * is also published through SetCxEngine, so that global pointer and the two hook flags are shared
 * state that has to follow the fixture's life. The free functions need a running QApplication but
 * no fixture.
 */
#include "GuiFixture.h"

#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointingDevice>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabletEvent>
#include <QTest>

#include "AppEngine.h"
#include "CanvasView.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "NewFileDialog.h"
#include "canvex/CXEMBrush.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditNode.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace fs = std::filesystem;

// Scans for the "evid" marker byte by byte, so bytes between records are passed over. A record is
// an 18-byte header, with the id at offset 4 and the payload size at 14, then the payload. Numbers
// are copied in the host's byte order. A record whose payload has another size, or is cut off by
// the end of the file, is still returned, without the payload's values.
std::vector<CapturedEvent> ReadCapture(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAllBytes(path);
  std::vector<CapturedEvent> out;
  for (size_t i = 0; i + 18 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "evid", 4) != 0) continue;
    CapturedEvent e;
    uint16_t id;
    int32_t size;
    std::memcpy(&id, &bytes[i + 4], 2);
    std::memcpy(&size, &bytes[i + 14], 4);
    e.id = id;
    const size_t payload = i + 18;
    // 52 bytes: a 32-bit flags word and six doubles. The size is compared first, so a negative one
    // never reaches the sum.
    if (size == 4 + 6 * 8 && payload + size <= bytes.size()) {
      std::memcpy(&e.flags, &bytes[payload], 4);
      double v[6];
      std::memcpy(v, &bytes[payload + 4], sizeof v);
      e.x = v[0], e.y = v[1], e.p = v[2], e.azimuth = v[3], e.altitude = v[4], e.random = v[5];
    }
    if (size == 8 && payload + size <= bytes.size()) {
      uint32_t kv[2];
      std::memcpy(kv, &bytes[payload], 8);
      e.key = kv[0];
      e.modifiers = kv[1];
    }
    out.push_back(e);
    // The loop's own ++i adds the last header byte: with a size of 52 the next look is at i + 70,
    // just past the payload. Skipping it keeps marker bytes inside a payload from being read as a
    // record. A negative size skips the header alone.
    i += 17 + (size > 0 ? size : 0);
  }
  return out;
}

namespace {

// Made at the first call, when qApp must already exist; later events share this one device.
const QPointingDevice* TestPen() {
  // Owned by the application: a device that outlived it would crash at exit.
  static const QPointingDevice* pen = new QPointingDevice(
      "test pen", 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
          QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
      1, 3, QString(), QPointingDeviceUniqueId(), qApp);
  return pen;
}

}  // namespace

namespace {

bool SendPenEvent(QWidget* w, QEvent::Type type, QPointF pos, double pressure, float x_tilt, float y_tilt,
                  Qt::MouseButton button, Qt::MouseButtons buttons) {
  QTabletEvent ev(type, TestPen(), pos, w->mapToGlobal(pos), pressure, x_tilt, y_tilt, 0, 0, 0,
                  Qt::NoModifier, button, buttons);
  // Qt events start out accepted; clearing the flag makes the returned value mean that a handler
  // took the event.
  ev.setAccepted(false);
  QApplication::sendEvent(w, &ev);
  return ev.isAccepted();
}

}  // namespace

bool SendTablet(QWidget* w, QEvent::Type type, QPointF pos, double pressure, float x_tilt,
                float y_tilt) {
  // Buttons are those held after the event, so a release reports none while a press or move
  // reports the left one.
  const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
  return SendPenEvent(w, type, pos, pressure, x_tilt, y_tilt, Qt::LeftButton, buttons);
}

bool SendTabletButton(QWidget* w, QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  return SendPenEvent(w, type, pos, pressure, 0, 0, button, buttons);
}

QPoint ImgToWnd(const ImgFile& file, double x, double y) {
  const cv::Point2d in(x, y);
  cv::Point2d out;
  file.ConvertPosImgToWnd(&in, &out, 1);
  return QPoint(qRound(out.x), qRound(out.y));
}

bool SaveScreenshot(const QImage& shot, const std::string& name) {
  if (shot.isNull()) return false;
  const fs::path dir = fs::path(CX_RUN_DIR).parent_path() / "tests" / "artifacts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const bool offscreen = QGuiApplication::platformName() == "offscreen";
  // The suffix keeps an offscreen run from overwriting the picture taken on a real display.
  const fs::path file = dir / (name + (offscreen ? "_offscreen.png" : ".png"));
  return shot.save(QString::fromStdString(file.string()));
}

// Rebuilds the style option from the slider's public getters, since QSlider's own initStyleOption
// is protected. The point is in the slider's coordinates, ready for a simulated mouse press.
QPoint SliderHandleCentre(QSlider* s) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  opt.singleStep = s->singleStep();
  opt.pageStep = s->pageStep();
  opt.tickPosition = s->tickPosition();
  opt.tickInterval = s->tickInterval();
  return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
}

bool SendProximity(QWidget* w, QEvent::Type type) {
  QTabletEvent ev(type, TestPen(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                  Qt::NoButton, Qt::NoButton);
  ev.setAccepted(false);
  QApplication::sendEvent(w, &ev);
  return ev.isAccepted();
}

// Sent to the application object, which is where Qt itself delivers a pen entering or leaving
// proximity.
void SendAppProximity(QEvent::Type type) {
  QTabletEvent ev(type, TestPen(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                  Qt::NoButton, Qt::NoButton);
  QApplication::sendEvent(qApp, &ev);
}

// Takes the whole screen where there is one, so popups and window frames show too. Offscreen, or
// when that grab comes back null, it renders the active modal dialog, or else the given widget.
// Each platform has its own subfolder. A folder that could not be made shows up as a failed save,
// hence false.
bool SaveScreenshot(const std::string& folder, const std::string& name, QWidget* widget) {
  QCoreApplication::processEvents();
  const fs::path dir = fs::path(CX_RUN_DIR).parent_path() / "tests" / "artifacts" / folder /
                       QGuiApplication::platformName().toStdString();
  std::error_code ec;
  fs::create_directories(dir, ec);
  QPixmap pm;
  if (QGuiApplication::platformName() != "offscreen") pm = QGuiApplication::primaryScreen()->grabWindow(0);
  if (pm.isNull()) {
    QWidget* top = QApplication::activeModalWidget();
    pm = (top ? top : widget)->grab();
  }
  return pm.save(QString::fromStdString((dir / (name + ".png")).string()));
}

GuiFixture::GuiFixture() = default;
GuiFixture::~GuiFixture() = default;

void GuiFixture::SetUp() {
  // The build's plug-ins and default files make the fresh start directory.
  const fs::path run(CX_RUN_DIR);
  // Entries missing from the run directory are skipped without an error.
  for (const char* sub : {"data", "config", "brush_texture", "size_template.ini"}) {
    // (The dialog tests make their own size templates.)
    if (!fresh_start_ && std::strcmp(sub, "size_template.ini") == 0) continue;
    if (fs::exists(run / sub)) {
      fs::copy(run / sub, dir_.path() / sub, fs::copy_options::recursive);
    }
  }
  // A first start: no window layout or toolbars kept from another test.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((dir_.path() / "settings").string()));
  // Listed plug-in paths are relative to the working folder, as in the program.
  old_cwd_ = fs::current_path();
  // The old folder is kept first, for TearDown to go back to.
  fs::current_path(dir_.path());
  StartEngine();
}

// The order matters: the engine is published and told its start directory before Init, and the
// frame is built on an initialised engine. A failed Init returns from here alone, leaving frame_
// null.
void GuiFixture::StartEngine() {
  engine_ = std::make_unique<Canvex>();
  SetCxEngine(engine_.get());
  engine_->SetStartDirectory(dir_.path().c_str());
  ASSERT_TRUE(engine_->Init(".\\config.ini", "test_gui", ".\\log"));
  // A fresh start keeps the engine's own choice of tool; other tests get the fixture's tool_.
  if (!fresh_start_) engine_->SetSelectTool(&tool_);
  frame_ = std::make_unique<MainFrame>(engine_.get());
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
  frame_->m_ReportSaveFailure = [this](const QString& text) { save_failures_ << text; };
  frame_->resize(900, 700);
  frame_->show();
  g_KeyHookEnabled = true;
  g_WheelHookEnabled = true;
}

// The line edit is found by the object name Qt's own file dialog gives it, so a native dialog
// would fail the assertion. Return accepts the dialog, and a question about replacing a file can
// come up before this call is back.
void GuiFixture::TypeFileName(QFileDialog* dlg, const std::string& path) {
  auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(QString::fromStdString(path));
  QTest::keyClick(edit, Qt::Key_Return);
}

// Takes the first filter that starts with the given text. The type is set before the name because
// the Return in TypeFileName ends the dialog.
void GuiFixture::ChooseTypeAndName(QFileDialog* dlg, const QString& type_start, const std::string& path) {
  QString chosen;
  for (const QString& f : dlg->nameFilters()) {
    if (f.startsWith(type_start) && chosen.isEmpty()) chosen = f;
  }
  ASSERT_FALSE(chosen.isEmpty()) << type_start.toStdString();
  dlg->selectNameFilter(chosen);
  TypeFileName(dlg, path);
}

// The engine stops while the working folder is still the start directory, as relative plug-in
// paths expect. The error code overload keeps a failed change of folder from throwing.
void GuiFixture::TearDown() {
  StopEngine();
  std::error_code ec;
  if (!old_cwd_.empty()) fs::current_path(old_cwd_, ec);
}

// Files and settings in the start directory stay, so the second start finds what the first one
// wrote. Pointers to the old frame, its documents or the engine's tools are dead afterwards.
void GuiFixture::Restart() {
  StopEngine();
  StartEngine();
}

void GuiFixture::StopEngine() {
  g_KeyHookEnabled = false;
  g_WheelHookEnabled = false;
  // The frame holds a pointer to the engine, so it goes first.
  frame_.reset();
  if (engine_) {
    // tool_ belongs to the fixture, so it is deselected before End frees the engine's tools.
    engine_->SetSelectTool(nullptr);
    engine_->End();  // frees the tools through their own libraries
  }
  SetCxEngine(nullptr);
  engine_.reset();
}

ChildFrame* GuiFixture::NewWhiteDocument(int width, int height) { return NewDocument(width, height, 0); }

// Fills in the New dialog without showing it and calls accept() directly, so its own checks run on
// the values. Input it refuses leaves the result at something other than Accepted and gives
// nullptr.
ChildFrame* GuiFixture::NewDocument(int width, int height, int background) {
  NewFileDialog dlg(engine_.get(), dir_.File("size_template.ini"));
  dlg.SetShowErrors(false);
  dlg.UnitBox()->setCurrentIndex(0);
  dlg.WidthEdit()->setText(QString::number(width));
  dlg.HeightEdit()->setText(QString::number(height));
  dlg.BackgroundBox()->setCurrentIndex(background);
  dlg.accept();
  if (dlg.result() != QDialog::Accepted || !dlg.GetCreatedFile()) return nullptr;
  ChildFrame* child = frame_->AddDocument(dlg.GetCreatedFile(), "");
  QCoreApplication::processEvents();
  return child;
}

bool GuiFixture::WaitForFrame(CanvasView* view) {
  // A frame that began after every change made so far: the first frame to
  // arrive may be one handed over before the call and not yet taken (a
  // stroke's moves hand frames over without the events that take them), the
  // second the one the drawing thread was making when asked; the thread
  // begins the third after both.
  for (int round = 0; round < 3; ++round) {
    // Read before the request, so a frame that arrives at once still counts as newer. Each round
    // waits up to 5 seconds, 15 in all.
    const unsigned long before = view->FrameSerial();
    view->RequestFrame();
    if (!QTest::qWaitFor([&] { return view->FrameSerial() > before; }, 5000)) return false;
  }
  return true;
}

// Returns nullptr without the Inkstroke tool or a selected brush group, as the new brush needs a
// group to go into. The brush's settings are written out here so that strokes do not hang on its
// defaults.
ICXTool* GuiFixture::SelectInkstroke(int radius) {
  ICXTool* ink = engine_->GetCXToolFromName("Inkstroke");
  if (ink == nullptr || engine_->GetSelectBrushGroupIndex() < 0) return nullptr;
  engine_->SetSelectTool(ink);
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(radius);
  brush->SetRadius(radius);
  brush->SetHardness(100);
  brush->SetInterval(25);
  brush->SetMinAlpha(0);
  brush->SetMinRadius(0);
  engine_->AddBrush(brush);
  engine_->SetSelectBrush(engine_->GetBrushSize() - 1);
  engine_->SetSelectFGColor(tskPixel32(255, 0, 0, 255));  // blue
  return ink;
}

void GuiFixture::ExpectClosingAsksOnceAndCancelKeepsIt(ChildFrame* child) {
  int asked = 0;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Cancel);
  };
  child->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(child->isVisible()) << "Cancel keeps the window open";
  // The previous answer refers to the local counter, so it must be replaced before this returns.
  // An answer the test had set earlier is not brought back; Discard stands from here on.
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
}

// Records a filled rectangle as one layer edit: the handle is run on the file first, then given a
// node, which is pushed before EndEdit closes the edit. A failed assertion returns early, so
// callers see a test failure but go on.
void GuiFixture::PaintBlock(const std::shared_ptr<ImgFile>& file, RECT r, TskPixel32 colour, const char* name) {
  auto* h = static_cast<EditLayerHandle*>(file->CreateImgFileHandle(IFH_EDIT_LAYER));
  ASSERT_NE(h, nullptr);
  h->SetHandleName(name);
  ASSERT_TRUE(file->DoImgFileHandle(h));
  EditNode* n = h->CreateEditNode(&r);
  ASSERT_NE(n, nullptr);
  n->m_BltRect = r;
  // m_OverImg counts from the node's corner, not the picture's: with r.left at 40 and
  // m_NodeRect.left at 32 the fill starts at 8. Right and bottom are exclusive, so {0, 0, 8, 8}
  // fills 8 by 8 pixels.
  n->m_OverImg.RectFillColor(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                             r.bottom - r.top, &colour);
  h->PushEditNode(&r);
  h->EndEdit();
}
