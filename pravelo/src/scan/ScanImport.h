#pragma once
// One scanner import, from the device list to the new layers:
//   the device dialog while a background job searches -> the user picks a
//   scanner -> it is opened and asked what it offers -> the scan dialog
//   (with a preview on request) -> the scan, with a progress dialog and
//   Cancel -> the pages go into the document the import was started on (a
//   new layer each, one history entry each), or, when there is none or it
//   was closed meanwhile, into a new document the size of the first page.
// The dialogs are modal to the main window, which keeps repainting; nothing
// of the library runs on the GUI thread (ScanJobs).
//
// Every way out leaves no trace but a message: a cancel at any stage, a
// device that fails or disappears, a page that cannot be taken. Pages go in
// only when all of them arrived, and only after every one of them was found
// to fit. A message is shown after the import has ended (posted to the GUI
// thread's queue), so nothing of it runs inside the message box's loop.
//
// GUI thread only. The scanner jobs, the main window and the engine are
// borrowed and outlive the import (a child of the main window, so it goes
// with the window at the latest); the key hook is off while it runs, since
// its dialogs take typed numbers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "AppEngine.h"
#include "scan/ScanJobs.h"
#include "scan/ScanTypes.h"

class Canvex;
class ImgFile;
class MainFrame;
class QProgressBar;
class QProgressDialog;
class ScanDeviceDialog;
class ScanSettingsDialog;

class ScanImport : public QObject {
  Q_OBJECT
 public:
  // `target`: the document to scan into; empty for a new document.
  // `last_device` is preselected in the list and set to the scanner of a
  // successful scan.
  ScanImport(ScanJobs* jobs, std::shared_ptr<const SaneApi> api, MainFrame* frame, Canvex* engine,
             std::shared_ptr<ImgFile> target, std::string* last_device);
  ~ScanImport() override;

  void Start();
  // Ends the import at once without importing anything or saying so.
  void Abort();
  bool IsFinished() const { return m_State == State::kDone; }

  // The dialog of the current stage, null at other stages.
  ScanDeviceDialog* DeviceDialog() const;
  ScanSettingsDialog* SettingsDialog() const;
  QProgressDialog* ProgressDialog() const;

 private:
  enum class State { kIdle, kChoosing, kOpening, kSettings, kPreview, kScanning, kDone };

  void OnDevicesListed(quint64 ticket, const std::vector<ScanDevice>& devices, const QString& error);
  void OnDeviceChosen(const QString& device);
  void OnDeviceOpened(quint64 ticket, const ScanCaps& caps, const QString& error);
  void OnPreviewRequested();
  void OnScanRequested();
  void OnProgress(quint64 ticket, int page, double share);
  void OnScanned(quint64 ticket, const ScanOutcome& outcome, bool preview);
  void Import(const std::vector<cv::Mat>& pages);
  std::shared_ptr<ImgFile> OpenTarget() const;
  // Ends the stage's work and closes every dialog.
  void Finish();
  void Fail(const QString& message);

  ScanJobs* m_Jobs;  // borrowed
  std::shared_ptr<const SaneApi> m_Api;
  MainFrame* m_Frame;  // borrowed
  Canvex* m_Engine;    // borrowed
  std::weak_ptr<ImgFile> m_Target;
  std::string* m_LastDevice;  // borrowed
  std::string m_Device;
  QString m_DeviceLabel;
  quint64 m_Ticket = 0;
  State m_State = State::kIdle;
  std::optional<KeyHookPause> m_KeyHookPause;
  QPointer<ScanDeviceDialog> m_DeviceDialog;
  QPointer<ScanSettingsDialog> m_SettingsDialog;
  QPointer<QProgressDialog> m_Progress;
  QPointer<QProgressBar> m_ProgressBar;  // the dialog's
  std::vector<QMetaObject::Connection> m_JobConnections;
};
