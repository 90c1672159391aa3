#pragma once
// "スキャナの選択": the scanners the library found, one row each (maker and
// model, the name the library opens it by, its kind). The list fills in when
// the search (a background job) answers; meanwhile, and while the chosen
// scanner is being opened, a moving bar shows that work goes on and Cancel
// stays live. OK (or a double click on a row) asks for the selected
// scanner through DeviceChosen; the dialog stays up until its owner closes
// it, so that a scanner that fails to open can still be told about here.
//
// GUI thread only. The owner (the scanner import) drives the states.

#include <string>
#include <vector>

#include <QDialog>

#include "scan/ScanTypes.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class ScanDeviceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ScanDeviceDialog(QWidget* parent = nullptr);

  void ShowSearching();
  // Selects the row of `preferred` when it is there, else the first row.
  void ShowDevices(const std::vector<ScanDevice>& devices, const std::string& preferred);
  void ShowError(const QString& text);
  void ShowOpening(const std::string& device);
  std::string SelectedDevice() const;

  QTreeWidget* DeviceList() const { return m_List; }
  QLabel* StatusLabel() const { return m_Status; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }

  void accept() override;

 signals:
  void DeviceChosen(QString device);

 private:
  void SetBusy(bool busy);
  void UpdateOk();

  QTreeWidget* m_List;
  QLabel* m_Status;
  QProgressBar* m_Busy;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  bool m_IsBusy = false;
};
