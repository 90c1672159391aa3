// Scanner import through the File menu against the scanner library's test
// backend: colour and grey pages into a new document and into an open one,
// Cancel at every stage, a slow search or open that never holds the window,
// the library missing, a device that goes away, and the dialogs (with the
// preview) as a user sees them.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "../GuiFixture.h"
#include "MainFrame.h"
#include "SaneTestConfig.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "dialogs/ScanDeviceDialog.h"
#include "dialogs/ScanPreview.h"
#include "dialogs/ScanSettingsDialog.h"
#include "platform/Alert.h"
#include "scan/LoadFromTWAIN.h"
#include "scan/SaneApi.h"
#include "scan/ScanImport.h"
#include "scan/ScanJobs.h"

namespace {

const char* const kScanName = "スキャナから読み込み";

class ScanImportTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    platform::SetAlertHook([this](const std::string& text) { alerts_ << QString::fromStdString(text); });
  }
  void TearDown() override {
    SetSaneLoadHookForTest({});
    GuiFixture::TearDown();
    platform::SetAlertHook({});
    config_.reset();
  }

  void Configure(const std::vector<std::string>& settings = {}) { config_.emplace(settings); }
  ScanImport* Import() const { return frame_->GetScanCommand()->CurrentImport(); }
  QAction* ScanMenuItem() const {
    for (QAction* top : frame_->menuBar()->actions()) {
      if (top->menu() == nullptr) continue;
      for (QAction* a : top->menu()->actions()) {
        if (a->text() == kScanName) return a;
      }
    }
    return nullptr;
  }
  // Starts the import from the File menu; the device list once it is filled.
  ScanDeviceDialog* StartFromTheMenu() {
    QAction* item = ScanMenuItem();
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return nullptr;
    item->trigger();
    if (!QTest::qWaitFor([&] {
          return Import() && Import()->DeviceDialog() && Import()->DeviceDialog()->isVisible() &&
                 Import()->DeviceDialog()->DeviceList()->topLevelItemCount() > 0 &&
                 Import()->DeviceDialog()->OkButton()->isEnabled();
        }, 10000)) {
      ADD_FAILURE() << "the device list did not fill: "
                    << (Import() && Import()->DeviceDialog()
                            ? Import()->DeviceDialog()->StatusLabel()->text().toStdString()
                            : "no list");
      return nullptr;
    }
    return Import()->DeviceDialog();
  }
  // Picks the device's row and OK; the scan dialog once it is up.
  ScanSettingsDialog* Choose(ScanDeviceDialog* list, const QString& device) {
    const QList<QTreeWidgetItem*> rows = list->DeviceList()->findItems(device, Qt::MatchExactly, 1);
    EXPECT_EQ(rows.size(), 1);
    if (rows.size() != 1) return nullptr;
    list->DeviceList()->setCurrentItem(rows.front());
    QTest::mouseClick(list->OkButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return Import() && Import()->SettingsDialog() && Import()->SettingsDialog()->isVisible(); },
                         10000)) {
      ADD_FAILURE() << "the scan dialog did not come";
      return nullptr;
    }
    return Import()->SettingsDialog();
  }
  // Chooses the mode by its text and scans; the progress dialog.
  QProgressDialog* ScanAs(ScanSettingsDialog* dialog, const QString& mode) {
    EXPECT_NE(dialog->ModeBox(), nullptr);
    if (dialog->ModeBox()) dialog->ModeBox()->setCurrentText(mode);
    QTest::mouseClick(dialog->ScanButton(), Qt::LeftButton);
    return Import() ? Import()->ProgressDialog() : nullptr;
  }
  // The command has ended and the scanner jobs have closed the device.
  bool ImportEnded() {
    return QTest::qWaitFor(
        [&] {
          const ScanJobs* jobs = frame_->GetScanCommand()->Jobs();
          return engine_->GetRunningCommand() == nullptr && (jobs == nullptr || jobs->IsIdle());
        },
        20000);
  }
  int DocumentWindows() const { return int(frame_->MdiArea()->subWindowList().size()); }
  // The canvas as drawn once every change so far is in.
  cv::Mat Composed(ChildFrame* child) {
    std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    cv::Mat image(file->GetImgSize(), CV_8UC4);
    EXPECT_TRUE(WaitForFrame(child->GetView()));
    EXPECT_TRUE(file->CopyFileImage(&image));
    return image;
  }
  static std::string NewestEntry(const ImgFile& file) {
    const ImgFileHandle* h = file.GetUndoHandleAt(int(file.GetUndoHandleSize()) - 1);
    return h ? h->m_HandleName : "";
  }
  static TskPixel32 Pixel(const IImgLayer& layer, int x, int y) {
    TskPixel32 p = tskPixel32(1, 2, 3, 4);
    layer.GetPixel(x, y, &p);
    return p;
  }
  // The test backend's colour pattern scanned in colour has pixels that are
  // not grey; in grey every pixel is. Both have dark and full-intensity ones.
  static void ExpectPattern(const IImgLayer& layer, int width, int height, bool colour) {
    bool coloured = false, dark = false, light = false;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const TskPixel32 p = Pixel(layer, x, y);
        ASSERT_EQ(p.a, 255) << x << "," << y;
        coloured = coloured || p.r != p.g || p.g != p.b;
        dark = dark || (p.r + p.g + p.b) < 30;
        light = light || std::max({p.r, p.g, p.b}) == 255;
      }
    }
    EXPECT_EQ(coloured, colour);
    EXPECT_TRUE(dark);
    EXPECT_TRUE(light);
  }

  std::optional<SaneTestConfig> config_;
  QStringList alerts_;
};

struct ModeCase {
  const char* name;
  QString mode;
  bool colour;
};
const ModeCase kModes[] = {{"colour", QStringLiteral("カラー"), true}, {"grey", QStringLiteral("グレー"), false}};

TEST_F(ScanImportTest, ColourAndGreyPagesWithoutADocumentOpenOneOfTheirSize) {
  Configure({"test-picture \"Color pattern\""});
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DocumentWindows(), 0);
    ScanDeviceDialog* list = StartFromTheMenu();
    ASSERT_NE(list, nullptr);
    ScanSettingsDialog* dialog = Choose(list, "test:0");
    ASSERT_NE(dialog, nullptr);
    ScanAs(dialog, c.mode);
    ASSERT_TRUE(ImportEnded());
    EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();
    ASSERT_EQ(DocumentWindows(), 1);
    ChildFrame* child = frame_->ActiveChild();
    ASSERT_NE(child, nullptr);
    std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    EXPECT_EQ(file->GetImgSize(), cv::Size(100, 200));
    EXPECT_EQ(engine_->GetActiveFile(), file);
    ASSERT_EQ(file->GetLayerSize(), 1);
    ASSERT_EQ(file->GetUndoHandleSize(), 1u);
    EXPECT_EQ(NewestEntry(*file), kScanName);
    std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
    ASSERT_NE(layer, nullptr);
    ExpectPattern(*layer, 100, 200, c.colour);
    EXPECT_TRUE(child->GetDocument()->IsModified());
    // The scan is what the document was made of, as an opened file is:
    // undoing its entry keeps it.
    file->Undo(1);
    EXPECT_EQ(file->GetUndoHandleSize(), 0u);
    EXPECT_EQ(file->GetLayerSize(), 1);
    EXPECT_EQ(Pixel(*layer, 0, 0).a, 255);
    layer.reset();
    file.reset();
    child->close();
    ASSERT_EVENTUALLY(DocumentWindows() == 0);
  }
}

TEST_F(ScanImportTest, ColourAndGreyPagesGoIntoTheOpenDocumentAsOneUndoableEntry) {
  Configure({"test-picture \"Color pattern\""});
  ChildFrame* child = NewWhiteDocument(150, 120);
  ASSERT_NE(child, nullptr);
  std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  const char* devices[] = {"test:1", "test:0"};
  int run = 0;
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    const int layers = file->GetLayerSize();
    const uint64_t entries = file->GetUndoHandleSize();
    const cv::Mat before = Composed(child);
    ScanDeviceDialog* list = StartFromTheMenu();
    ASSERT_NE(list, nullptr);
    // The scanner of the last scan comes selected.
    if (run > 0) {
      EXPECT_EQ(list->SelectedDevice(), devices[run - 1]);
    }
    ScanSettingsDialog* dialog = Choose(list, devices[run++]);
    ASSERT_NE(dialog, nullptr);
    ScanAs(dialog, c.mode);
    ASSERT_TRUE(ImportEnded());
    EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();

    EXPECT_EQ(DocumentWindows(), 1);
    EXPECT_EQ(file->GetImgSize(), cv::Size(150, 120));  // the canvas stays
    ASSERT_EQ(file->GetLayerSize(), layers + 1);
    ASSERT_EQ(file->GetUndoHandleSize(), entries + 1);
    EXPECT_EQ(NewestEntry(*file), kScanName);
    std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
    ASSERT_NE(layer, nullptr);
    // The layer holds the whole page (taller than the canvas) and covers the canvas.
    RECT rect;
    layer->GetLayerRect(&rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 150);
    EXPECT_EQ(rect.bottom, 200);
    ExpectPattern(*layer, 100, 200, c.colour);
    EXPECT_EQ(Pixel(*layer, 120, 10).a, 0);

    // The canvas shows the page where it differs from what was there, and
    // nothing changed beside it. One undo takes the page away; redo brings
    // it back as it was.
    const cv::Point beside(130, 60);
    cv::Point changed(-1, -1);
    for (int y = 0; y < 120 && changed.x < 0; ++y) {
      for (int x = 0; x < 100 && changed.x < 0; ++x) {
        const TskPixel32 p = Pixel(*layer, x, y);
        if (before.at<cv::Vec4b>(y, x) != cv::Vec4b(p.b, p.g, p.r, 255)) changed = cv::Point(x, y);
      }
    }
    ASSERT_GE(changed.x, 0);
    const TskPixel32 page = Pixel(*layer, changed.x, changed.y);
    const cv::Vec4b shown(page.b, page.g, page.r, 255);
    cv::Mat now = Composed(child);
    EXPECT_EQ(now.at<cv::Vec4b>(changed), shown);
    EXPECT_EQ(now.at<cv::Vec4b>(beside), before.at<cv::Vec4b>(beside));
    file->Undo(1);
    EXPECT_EQ(file->GetLayerSize(), layers);
    EXPECT_EQ(file->GetUndoHandleSize(), entries);
    now = Composed(child);
    EXPECT_EQ(now.at<cv::Vec4b>(changed), before.at<cv::Vec4b>(changed));
    file->Redo(1);
    EXPECT_EQ(file->GetLayerSize(), layers + 1);
    EXPECT_EQ(Pixel(*layer, changed.x, changed.y).value, page.value);
    now = Composed(child);
    EXPECT_EQ(now.at<cv::Vec4b>(changed), shown);
  }
}

// Counts what the device sends.
std::atomic<long> g_BytesRead{0};
SANE_Status (*g_CountedRead)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
SANE_Status CountingRead(SANE_Handle h, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  const SANE_Status s = g_CountedRead(h, data, max, length);
  if (s == SANE_STATUS_GOOD) g_BytesRead += *length;
  return s;
}

TEST_F(ScanImportTest, CancelAtEveryStageLeavesNothing) {
  // The test backend sends about 8 KiB every 200 ms: the 100 x 600 pixel
  // colour page takes seconds, and Cancel comes after its first piece.
  Configure({"test-picture \"Color pattern\"", "br_y 60.0", "read-delay true", "read-delay-duration 200000"});
  ChildFrame* child = NewWhiteDocument(80, 60);
  ASSERT_NE(child, nullptr);
  std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  const int layers = file->GetLayerSize();
  const uint64_t entries = file->GetUndoHandleSize();
  SetSaneLoadHookForTest({"", [](SaneApi& api) {
                            g_CountedRead = api.read;
                            api.read = CountingRead;
                          }});
  // What the device would send if the stage's scan ran to its end: the page
  // in colour, the preview of the whole 200 x 200 mm bed at 50 dpi in grey.
  const long page_bytes = 100 * 600 * 3, preview_bytes = 393 * 393;
  for (const char* stage : {"device list", "scan dialog", "preview", "scan"}) {
    SCOPED_TRACE(stage);
    g_BytesRead = 0;
    ScanDeviceDialog* list = StartFromTheMenu();
    ASSERT_NE(list, nullptr);
    if (std::string(stage) == "device list") {
      QTest::mouseClick(list->CancelButton(), Qt::LeftButton);
    } else {
      ScanSettingsDialog* dialog = Choose(list, "test:0");
      ASSERT_NE(dialog, nullptr);
      if (std::string(stage) == "scan dialog") {
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
      } else if (std::string(stage) == "preview") {
        QTest::mouseClick(dialog->PreviewButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_BytesRead > 0; }, 10000));
        ASSERT_TRUE(dialog->CancelButton()->isEnabled());
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
      } else {
        QProgressDialog* progress = ScanAs(dialog, QStringLiteral("カラー"));
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0; }, 10000));
        EXPECT_LT(progress->value(), progress->maximum());
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    }
    ASSERT_TRUE(ImportEnded());
    EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();
    EXPECT_EQ(DocumentWindows(), 1);
    EXPECT_EQ(file->GetLayerSize(), layers);
    EXPECT_EQ(file->GetUndoHandleSize(), entries);
    ASSERT_EVENTUALLY(QApplication::activeModalWidget() == nullptr);
    // The scan stopped there: the device did not go on to the page's end.
    EXPECT_LT(g_BytesRead, std::string(stage) == "preview" ? preview_bytes : page_bytes);
  }
}

// A modal progress dialog handles pending events when its value is set and
// reads its bar afterwards; the scan's end can be one of those events and
// take the dialog away. The import's progress must handle no events: the
// dialog's end waits for the event loop.
TEST_F(ScanImportTest, TheProgressDialogGoingWhileItsBarMovesEndsNothingBadly) {
  Configure({"test-picture \"Color pattern\"", "br_y 60.0", "read-delay true", "read-delay-duration 200000"});
  ChildFrame* child = NewWhiteDocument(80, 60);
  ASSERT_NE(child, nullptr);
  ScanDeviceDialog* list = StartFromTheMenu();
  ASSERT_NE(list, nullptr);
  ScanSettingsDialog* dialog = Choose(list, "test:0");
  ASSERT_NE(dialog, nullptr);
  ScanJobs* jobs = frame_->GetScanCommand()->Jobs();
  ASSERT_NE(jobs, nullptr);
  quint64 ticket = 0;
  QObject context;
  QObject::connect(jobs, &ScanJobs::Progress, &context, [&](quint64 t, int, double) { ticket = t; });
  QPointer<QProgressDialog> progress = ScanAs(dialog, QStringLiteral("カラー"));
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticket != 0 && progress->value() > 0; }, 10000));
  ASSERT_LT(progress->value(), 999);
  // Waiting in the queue as the scan's end would: the dialog goes.
  QMetaObject::invokeMethod(qApp, [progress] { delete progress.data(); }, Qt::QueuedConnection);
  emit jobs->Progress(ticket, 1, 0.999);
  ASSERT_FALSE(progress.isNull());
  EXPECT_EQ(progress->value(), 999);
  ASSERT_EVENTUALLY(progress.isNull());
  Import()->Abort();
  ASSERT_TRUE(ImportEnded());
  EXPECT_EQ(DocumentWindows(), 1);
}

// A library call held until the test lets it go, as a slow network search or
// a slow device answers. It notes the thread it ran on; held on the GUI
// thread it would freeze the window, so it gives up after a while and the
// test fails instead of hanging.
struct HeldCall {
  std::atomic<bool> hold{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::atomic<bool> on_gui_thread{false};
  void Reset(bool held) {
    entered = false;
    released = false;
    on_gui_thread = false;
    hold = held;
  }
  void Wait() {
    if (!hold) return;
    on_gui_thread = std::this_thread::get_id() == g_GuiThread;
    entered = true;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(on_gui_thread ? 3 : 30);
    while (!released && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static inline std::thread::id g_GuiThread;
};
HeldCall g_HeldSearch, g_HeldOpen;
std::atomic<int> g_Closes{0};
SANE_Status (*g_RealGetDevices)(const SANE_Device***, SANE_Bool) = nullptr;
SANE_Status (*g_RealOpen)(SANE_String_Const, SANE_Handle*) = nullptr;
void (*g_RealClose)(SANE_Handle) = nullptr;
SANE_Status HeldGetDevices(const SANE_Device*** list, SANE_Bool local_only) {
  g_HeldSearch.Wait();
  return g_RealGetDevices(list, local_only);
}
SANE_Status HeldOpen(SANE_String_Const name, SANE_Handle* handle) {
  g_HeldOpen.Wait();
  return g_RealOpen(name, handle);
}
void CountedClose(SANE_Handle handle) {
  ++g_Closes;
  g_RealClose(handle);
}

TEST_F(ScanImportTest, ASlowSearchOrOpenNeverHoldsTheWindowAndCancelLeavesIt) {
  Configure();
  ChildFrame* child = NewWhiteDocument(80, 60);
  ASSERT_NE(child, nullptr);
  std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  const int layers = file->GetLayerSize();
  const uint64_t entries = file->GetUndoHandleSize();
  HeldCall::g_GuiThread = std::this_thread::get_id();
  SetSaneLoadHookForTest({"", [](SaneApi& api) {
                            g_RealGetDevices = api.get_devices;
                            g_RealOpen = api.open;
                            g_RealClose = api.close;
                            api.get_devices = HeldGetDevices;
                            api.open = HeldOpen;
                            api.close = CountedClose;
                          }});
  struct Stage {
    const char* name;
    HeldCall* held;
    QString status;  // what the list says meanwhile
  };
  const Stage stages[] = {
      {"search", &g_HeldSearch, QStringLiteral("スキャナを探しています...")},
      {"open", &g_HeldOpen, QStringLiteral("test:0 に接続しています...")},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    alerts_.clear();
    g_Closes = 0;
    g_HeldSearch.Reset(stage.held == &g_HeldSearch);
    g_HeldOpen.Reset(stage.held == &g_HeldOpen);
    ScanDeviceDialog* list = nullptr;
    if (stage.held == &g_HeldSearch) {
      QAction* item = ScanMenuItem();
      ASSERT_NE(item, nullptr);
      item->trigger();
      ASSERT_TRUE(QTest::qWaitFor([&] { return Import() && Import()->DeviceDialog(); }, 10000));
      list = Import()->DeviceDialog();
    } else {
      list = StartFromTheMenu();
      ASSERT_NE(list, nullptr);
      const QList<QTreeWidgetItem*> rows = list->DeviceList()->findItems("test:0", Qt::MatchExactly, 1);
      ASSERT_EQ(rows.size(), 1);
      list->DeviceList()->setCurrentItem(rows.front());
      QTest::mouseClick(list->OkButton(), Qt::LeftButton);
    }
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.held->entered.load(); }, 10000));
    EXPECT_FALSE(stage.held->on_gui_thread);
    // While the library has not answered, the window answers: events are
    // handled, the list says what goes on and Cancel is live.
    bool handled = false;
    QTimer::singleShot(0, qApp, [&] { handled = true; });
    ASSERT_EVENTUALLY(handled);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->StatusLabel()->text(), stage.status);
    EXPECT_FALSE(list->OkButton()->isEnabled());
    ASSERT_TRUE(list->CancelButton()->isEnabled());
    QTest::mouseClick(list->CancelButton(), Qt::LeftButton);
    // Cancel does not wait for the library: the import is over at once.
    ASSERT_EVENTUALLY(QApplication::activeModalWidget() == nullptr);
    ASSERT_EVENTUALLY(engine_->GetRunningCommand() == nullptr);
    EXPECT_FALSE(stage.held->released);
    EXPECT_FALSE(frame_->GetScanCommand()->Jobs()->IsIdle());
    // When the library answers at last, its answer is dropped and a device
    // it opened meanwhile is closed again.
    stage.held->released = true;
    ASSERT_TRUE(ImportEnded());
    EXPECT_EQ(g_Closes, stage.held == &g_HeldOpen ? 1 : 0);
    EXPECT_TRUE(alerts_.isEmpty()) << alerts_.join('\n').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(DocumentWindows(), 1);
    EXPECT_EQ(file->GetLayerSize(), layers);
    EXPECT_EQ(file->GetUndoHandleSize(), entries);
  }
  g_HeldSearch.Reset(false);
  g_HeldOpen.Reset(false);
}

TEST_F(ScanImportTest, WithoutTheLibraryTheUserIsToldAndNothingStarts) {
  Configure();
  SetSaneLoadHookForTest({"libsane-not-installed.so.1", {}});
  QAction* item = ScanMenuItem();
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EVENTUALLY(alerts_.size() == 1);
  EXPECT_TRUE(alerts_[0].startsWith("cannot load sane library: ")) << alerts_[0].toStdString();
  EXPECT_TRUE(alerts_[0].contains("libsane-not-installed.so.1"));
  EXPECT_EQ(engine_->GetRunningCommand(), nullptr);
  EXPECT_EQ(Import(), nullptr);
  EXPECT_EQ(frame_->GetScanCommand()->Jobs(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(DocumentWindows(), 0);
}

// The library answers as on a machine without a scanner (the test backend
// cannot be told to have no device).
SANE_Status NoDevices(const SANE_Device*** list, SANE_Bool) {
  static const SANE_Device* none[] = {nullptr};
  *list = none;
  return SANE_STATUS_GOOD;
}

TEST_F(ScanImportTest, WithoutAScannerTheListSaysSoAndCancelLeavesNothing) {
  Configure();
  SetSaneLoadHookForTest({"", [](SaneApi& api) { api.get_devices = NoDevices; }});
  QAction* item = ScanMenuItem();
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Import() && Import()->DeviceDialog() &&
               Import()->DeviceDialog()->StatusLabel()->text().startsWith(QStringLiteral("スキャナが見つかりません"));
      },
      10000));
  ScanDeviceDialog* list = Import()->DeviceDialog();
  EXPECT_EQ(list->DeviceList()->topLevelItemCount(), 0);
  EXPECT_FALSE(list->OkButton()->isEnabled());
  QTest::keyClick(list, Qt::Key_Return);  // nothing to take
  EXPECT_EQ(Import()->SettingsDialog(), nullptr);
  QTest::mouseClick(list->CancelButton(), Qt::LeftButton);
  ASSERT_TRUE(ImportEnded());
  EXPECT_TRUE(alerts_.isEmpty());
  EXPECT_EQ(DocumentWindows(), 0);
}

// The chosen device is gone by the time it is opened.
SANE_Status GoneOpen(SANE_String_Const, SANE_Handle*) { return SANE_STATUS_INVAL; }

TEST_F(ScanImportTest, ADeviceThatGoesAwayIsToldAndLeavesNothing) {
  Configure({"read-limit true", "read-limit-size 500"});
  ChildFrame* child = NewWhiteDocument(80, 60);
  ASSERT_NE(child, nullptr);
  std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  const int layers = file->GetLayerSize();
  const uint64_t entries = file->GetUndoHandleSize();
  struct Case {
    const char* when;
    std::function<void(SaneApi&)> patch;
    const char* told;  // part of the message
  };
  const Case cases[] = {
      {"before it is opened", [](SaneApi& api) { api.open = GoneOpen; }, "test:0"},
      {"in the middle of the page", sane_test::VanishAfterReads(5), "Error during device I/O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    alerts_.clear();
    SetSaneLoadHookForTest({"", c.patch});
    ScanDeviceDialog* list = StartFromTheMenu();
    ASSERT_NE(list, nullptr);
    const QList<QTreeWidgetItem*> rows = list->DeviceList()->findItems("test:0", Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    list->DeviceList()->setCurrentItem(rows.front());
    QTest::mouseClick(list->OkButton(), Qt::LeftButton);
    if (std::string(c.when) != "before it is opened") {
      ASSERT_TRUE(QTest::qWaitFor([&] { return Import() && Import()->SettingsDialog(); }, 10000));
      QTest::mouseClick(Import()->SettingsDialog()->ScanButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(ImportEnded());
    ASSERT_EVENTUALLY(alerts_.size() == 1);
    EXPECT_TRUE(alerts_[0].contains(c.told)) << alerts_[0].toStdString();
    EXPECT_EQ(DocumentWindows(), 1);
    EXPECT_EQ(file->GetLayerSize(), layers);
    EXPECT_EQ(file->GetUndoHandleSize(), entries);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// The dialogs as a user sees them: the device list, the scan dialog with a
// preview and an area dragged on it, the progress of a scan. Under Xvfb the
// pictures stay in tests/artifacts.
TEST_F(ScanImportTest, ScreenshotsOfTheDialogsWithAPreview) {
  // About 8 KiB every 50 ms: the preview takes a few seconds, the scan of
  // the dragged area long enough to be cancelled.
  Configure({"test-picture \"Color pattern\"", "mode Color", "read-delay true", "read-delay-duration 50000"});
  const std::filesystem::path dir = std::filesystem::path(CX_RUN_DIR).parent_path() / "tests" / "artifacts";
  std::filesystem::create_directories(dir);
  const QString suffix = QGuiApplication::platformName() == "offscreen" ? "_offscreen.png" : ".png";
  auto save = [&](QWidget* w, const char* name) {
    QTest::qWait(50);  // lets the window manager place and paint it
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / name).string()) + suffix));
  };

  ScanDeviceDialog* list = StartFromTheMenu();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->windowTitle(), QStringLiteral("スキャナの選択"));
  EXPECT_EQ(list->DeviceList()->topLevelItemCount(), 2);
  EXPECT_EQ(list->OkButton()->text(), "OK");
  EXPECT_EQ(list->CancelButton()->text(), QStringLiteral("キャンセル"));
  save(list, "scan_device_dialog");

  ScanSettingsDialog* dialog = Choose(list, "test:0");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("スキャン"));
  EXPECT_EQ(dialog->ScanButton()->text(), QStringLiteral("スキャン"));
  ASSERT_NE(dialog->ResolutionBox(), nullptr);
  EXPECT_EQ(dialog->ResolutionBox()->value(), 254);
  ASSERT_NE(dialog->SourceBox(), nullptr);
  EXPECT_EQ(dialog->SourceBox()->currentText(), "Flatbed");
  EXPECT_EQ(dialog->ModeBox()->currentText(), QStringLiteral("カラー"));

  // The preview shows the whole 200 x 200 mm bed at about 50 dpi.
  QTest::mouseClick(dialog->PreviewButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Preview()->Picture().isNull(); }, 60000));
  EXPECT_EQ(dialog->Preview()->Picture().size(), QSize(393, 393));
  // A drag from a quarter to three quarters of the picture chooses the
  // middle of the bed.
  const QRectF pic = dialog->Preview()->PictureRect();
  const QPoint from = (pic.topLeft() + QPointF(pic.width() / 4, pic.height() / 4)).toPoint();
  const QPoint to = (pic.topLeft() + QPointF(pic.width() * 3 / 4, pic.height() * 3 / 4)).toPoint();
  QTest::mousePress(dialog->Preview(), Qt::LeftButton, {}, from);
  QTest::mouseMove(dialog->Preview(), to);
  QTest::mouseRelease(dialog->Preview(), Qt::LeftButton, {}, to);
  const double tolerance = 200.0 / pic.width() + 0.1;
  EXPECT_NEAR(dialog->AreaBox(0)->value(), 50, tolerance);
  EXPECT_NEAR(dialog->AreaBox(1)->value(), 50, tolerance);
  EXPECT_NEAR(dialog->AreaBox(2)->value(), 150, tolerance);
  EXPECT_NEAR(dialog->AreaBox(3)->value(), 150, tolerance);
  save(dialog, "scan_settings_dialog");

  // The scan of that area is cancelled once the bar has moved.
  QProgressDialog* progress = ScanAs(dialog, QStringLiteral("カラー"));
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() > 20; }, 20000));
  save(progress, "scan_progress_dialog");
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(ImportEnded());
  EXPECT_EQ(DocumentWindows(), 0);
}

}  // namespace
