/*
 * Runs a scanner import as a chain of stages held in m_State. Dialog signals and answers from
 * ScanJobs move it on, and a handler that finds another stage or a foreign ticket returns without
 * doing anything. Device choice, opening, settings with optional previews, and the scan follow one
 * another. Every end goes through Finish, which stops the job, closes the dialogs and lifts the
 * key hook pause. Import then puts the pages into the document.
 */
#include "scan/ScanImport.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTreeWidget>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "dialogs/ScanDeviceDialog.h"
#include "dialogs/ScanSettingsDialog.h"
#include "scan/ScanToDocument.h"

namespace {

// Closes a dialog of the import without its signals reaching the import.
// Dialogs are closed from inside their own signals at times: they go later.
void Dismiss(QWidget* dialog, QObject* import) {
  if (dialog == nullptr) return;
  // Cut off first, so that nothing the dialog emits while it is hidden or waits for deletion
  // reaches the import.
  dialog->disconnect(import);
  dialog->hide();
  dialog->deleteLater();
}

// Shown once the import has ended, outside every handler of it.
void PostAlert(const QString& text) {
  const std::string utf8 = text.toStdString();
  // The text is captured by value and qApp is the context, so the message still appears if the
  // import is deleted before the queue gets to it.
  QMetaObject::invokeMethod(qApp, [utf8] { OutputError::Alert(utf8.c_str()); }, Qt::QueuedConnection);
}

}  // namespace

ScanImport::ScanImport(ScanJobs* jobs, std::shared_ptr<const SaneApi> api, MainFrame* frame,
                       Canvex* engine, std::shared_ptr<ImgFile> target, std::string* last_device)
    : QObject(frame),
      m_Jobs(jobs),
      m_Api(std::move(api)),
      m_Frame(frame),
      m_Engine(engine),
      m_Target(target),
      m_LastDevice(last_device) {}

ScanImport::~ScanImport() { Abort(); }

ScanDeviceDialog* ScanImport::DeviceDialog() const {
  // The device list stays up while the chosen scanner is being opened, so two stages share it.
  return m_State == State::kChoosing || m_State == State::kOpening ? m_DeviceDialog.data() : nullptr;
}

ScanSettingsDialog* ScanImport::SettingsDialog() const {
  return m_State == State::kSettings || m_State == State::kPreview ? m_SettingsDialog.data() : nullptr;
}

QProgressDialog* ScanImport::ProgressDialog() const {
  return m_State == State::kScanning ? m_Progress.data() : nullptr;
}

void ScanImport::Start() {
  // An import runs once: after Finish the state is kDone, and a further Start does nothing.
  if (m_State != State::kIdle) return;
  // ScanJobs may still deliver answers for an earlier import; the ticket tells them apart.
  m_Ticket = m_Jobs->NewTicket();
  m_JobConnections = {
      connect(m_Jobs, &ScanJobs::DevicesListed, this, &ScanImport::OnDevicesListed),
      connect(m_Jobs, &ScanJobs::DeviceOpened, this, &ScanImport::OnDeviceOpened),
      connect(m_Jobs, &ScanJobs::Progress, this, &ScanImport::OnProgress),
      connect(m_Jobs, &ScanJobs::Scanned, this, &ScanImport::OnScanned),
  };
  // The pause lasts as long as this object exists; Finish resets it.
  m_KeyHookPause.emplace();
  m_DeviceDialog = new ScanDeviceDialog(m_Frame);
  connect(m_DeviceDialog, &ScanDeviceDialog::DeviceChosen, this, &ScanImport::OnDeviceChosen);
  connect(m_DeviceDialog, &QDialog::rejected, this, &ScanImport::Finish);
  m_State = State::kChoosing;
  // open() returns at once, unlike exec(), so the import goes on from signals without a nested
  // event loop here.
  m_DeviceDialog->open();
  // The search is started last: OnDevicesListed drops an answer unless the state is kChoosing and
  // the dialog exists.
  m_Jobs->Discover(m_Ticket, m_Api);
}

void ScanImport::OnDevicesListed(quint64 ticket, const std::vector<ScanDevice>& devices, const QString& error) {
  if (ticket != m_Ticket || m_State != State::kChoosing || !m_DeviceDialog) return;
  if (!error.isEmpty()) {
    m_DeviceDialog->ShowError(error);
  } else {
    m_DeviceDialog->ShowDevices(devices, *m_LastDevice);
  }
}

void ScanImport::OnDeviceChosen(const QString& device) {
  // A second choice while the scanner is being opened finds kOpening and is ignored.
  if (m_State != State::kChoosing) return;
  m_Device = device.toStdString();
  m_DeviceLabel = device;
  // With "Flatbed" in the first column and the device "net:1", the label reads "Flatbed (net:1)".
  // Without a current item the device name stands alone.
  if (QTreeWidgetItem* item = m_DeviceDialog->DeviceList()->currentItem()) {
    m_DeviceLabel = QStringLiteral("%1 (%2)").arg(item->text(0), device);
  }
  m_State = State::kOpening;
  m_DeviceDialog->ShowOpening(m_Device);
  m_Jobs->Open(m_Ticket, m_Device);
}

void ScanImport::OnDeviceOpened(quint64 ticket, const ScanCaps& caps, const QString& error) {
  if (ticket != m_Ticket || m_State != State::kOpening) return;
  if (!error.isEmpty()) {
    Fail(error);
    return;
  }
  m_SettingsDialog = new ScanSettingsDialog(caps, m_DeviceLabel, m_Frame);
  connect(m_SettingsDialog, &ScanSettingsDialog::PreviewRequested, this, &ScanImport::OnPreviewRequested);
  connect(m_SettingsDialog, &QDialog::accepted, this, &ScanImport::OnScanRequested);
  connect(m_SettingsDialog, &QDialog::rejected, this, &ScanImport::Finish);
  m_State = State::kSettings;
  m_SettingsDialog->open();
  // The list goes once the settings are up, so the window is never without
  // a modal dialog in between.
  Dismiss(m_DeviceDialog, this);
}

void ScanImport::OnPreviewRequested() {
  if (m_State != State::kSettings) return;
  // Keeps a second preview from being queued until OnScanned sets the state back to kSettings.
  m_State = State::kPreview;
  m_SettingsDialog->ShowPreviewRunning();
  m_Jobs->Scan(m_Ticket, m_SettingsDialog->PreviewSettings(), true);
}

void ScanImport::OnScanRequested() {
  if (m_State != State::kSettings) return;
  // Read now, because the dialog that holds the settings is dismissed before the scan is queued.
  const ScanSettings settings = m_SettingsDialog->Settings();
  m_Progress = new QProgressDialog(QStringLiteral("スキャンしています..."), QStringLiteral("キャンセル"), 0, 1000, m_Frame);
  m_Progress->setObjectName("ScanProgressDialog");
  m_Progress->setWindowTitle(QStringLiteral("スキャン"));
  m_Progress->setWindowModality(Qt::WindowModal);
  m_Progress->setMinimumDuration(0);
  // A full bar means the end of one page, and a feeder may bring more. The dialog must therefore
  // stay up until Finish takes it away.
  m_Progress->setAutoClose(false);
  m_Progress->setAutoReset(false);
  // The import moves this bar itself, never through the dialog's setValue:
  // a modal progress dialog handles pending events there and reads its bar
  // afterwards, and the scan's end among those events takes the dialog away.
  m_ProgressBar = new QProgressBar;
  m_ProgressBar->setRange(0, 1000);
  m_Progress->setBar(m_ProgressBar);
  m_Progress->setValue(0);
  // Cancelling and closing may emit either signal; both lead to Finish, which does nothing the
  // second time.
  connect(m_Progress, &QProgressDialog::canceled, this, &ScanImport::Finish);
  connect(m_Progress, &QDialog::rejected, this, &ScanImport::Finish);
  m_State = State::kScanning;
  m_Progress->show();
  Dismiss(m_SettingsDialog, this);
  m_Jobs->Scan(m_Ticket, settings, false);
}

void ScanImport::OnProgress(quint64 ticket, int page, double share) {
  if (ticket != m_Ticket || m_State != State::kScanning || !m_Progress || !m_ProgressBar) return;
  // Pages count from 0, so page 1 is shown as the second sheet; the first one gets no number, as
  // there may be no other.
  m_Progress->setLabelText(page == 0 ? QStringLiteral("スキャンしています...")
                                     : QStringLiteral("スキャンしています... (%1 枚目)").arg(page + 1));
  if (share < 0) {
    m_ProgressBar->setRange(0, 0);  // the height is not known: a moving bar
  } else {
    // The range is set again because an earlier report may have made it 0 to 0. A share of 0.25
    // puts the bar at 250.
    m_ProgressBar->setRange(0, 1000);
    m_ProgressBar->setValue(int(share * 1000));
  }
}

void ScanImport::OnScanned(quint64 ticket, const ScanOutcome& outcome, bool preview) {
  if (ticket != m_Ticket) return;
  if (preview) {
    if (m_State != State::kPreview) return;
    // The dialog is usable again whatever the preview brought: a failed preview is shown in it and
    // does not end the import.
    m_State = State::kSettings;
    if (outcome.status == ScanStatus::kDone && !outcome.pages.empty()) {
      // The QImage only borrows the page's bytes and row step. copy() gives the dialog pixels of
      // its own, which stay valid when the outcome is gone.
      const cv::Mat& page = outcome.pages.front();
      // BGRA bytes are Qt's ARGB32 on this little-endian machine.
      m_SettingsDialog->ShowPreview(
          QImage(page.data, page.cols, page.rows, int(page.step), QImage::Format_ARGB32).copy());
    } else {
      m_SettingsDialog->ShowPreviewFailed(outcome.status == ScanStatus::kCancelled
                                              ? QStringLiteral("プレビューを中止しました")
                                              : QString::fromStdString(outcome.message));
    }
    return;
  }
  if (m_State != State::kScanning) return;
  switch (outcome.status) {
    case ScanStatus::kCancelled: Finish(); break;
    case ScanStatus::kFailed: Fail(QString::fromStdString(outcome.message)); break;
    case ScanStatus::kDone:
      *m_LastDevice = m_Device;
      // The dialogs are dismissed and the key hook pause is over before the document changes. The
      // pages belong to the outcome, so Finish does not affect them.
      Finish();
      Import(outcome.pages);
      break;
  }
}

std::shared_ptr<ImgFile> ScanImport::OpenTarget() const {
  // The import holds the document weakly, so it does not keep a closed one alive. Something else
  // might, hence the further check for a window.
  std::shared_ptr<ImgFile> target = m_Target.lock();
  return m_Frame->ChildOf(target) ? target : nullptr;  // its window may have been closed meanwhile
}

void ScanImport::Import(const std::vector<cv::Mat>& pages) {
  if (pages.empty()) return;
  std::shared_ptr<ImgFile> file = OpenTarget();
  // Without a target the first page sets the canvas size, and the other pages are measured against
  // it.
  const cv::Size canvas = file ? file->GetImgSize() : pages.front().size();
  for (const cv::Mat& page : pages) {
    if (!ScanLayerFits(canvas, page.size())) {
      PostAlert(QStringLiteral("スキャンした画像 (%1 x %2) は大きすぎて読み込めません").arg(page.cols).arg(page.rows));
      return;
    }
  }
  std::size_t next = 0;
  if (!file) {
    file = m_Engine->CreateFileFromImage(pages.front(), kScanHistoryName);
    if (!file) {
      PostAlert(QStringLiteral("スキャンした画像から新しい文書を作れませんでした"));
      return;
    }
    m_Frame->AddDocument(file, "");
    // The first page has become the new document itself. Three pages thus give two added layers
    // here, but three in an existing document.
    next = 1;
  }
  for (; next < pages.size(); ++next) {
    if (!AddScanLayer(file, pages[next])) {
      PostAlert(QStringLiteral("スキャンした画像をレイヤーにできませんでした"));
      return;
    }
  }
}

void ScanImport::Finish() {
  // An import that was not started has nothing to clean up and just becomes finished.
  if (m_State == State::kDone || m_State == State::kIdle) {
    m_State = State::kDone;
    return;
  }
  // Set before the cleanup, so that a call back into the import during it returns at once.
  m_State = State::kDone;
  for (const auto& c : m_JobConnections) disconnect(c);
  m_Jobs->Cancel(m_Ticket);
  // End is queued behind the job that was just told to stop; Cancel spares it, so the library
  // session is still closed.
  m_Jobs->End(m_Ticket);
  Dismiss(m_DeviceDialog, this);
  Dismiss(m_SettingsDialog, this);
  Dismiss(m_Progress, this);
  m_KeyHookPause.reset();
}

void ScanImport::Abort() { Finish(); }

void ScanImport::Fail(const QString& message) {
  // The import ends first; the message is queued and appears later.
  Finish();
  PostAlert(message);
}
