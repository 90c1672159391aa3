#pragma once
// "スキャン": the settings of one scan, in this order: the source (when the
// device has more than one), colour or grey, the resolution, the area (when
// the device lets software choose it; in the device's millimetres or
// pixels), and a preview of the bed on which the area can also be dragged.
// "プレビュー" asks for a quick low-resolution scan through PreviewRequested;
// "スキャン" accepts. Only what the device offers is shown.
//
// GUI thread only. The owner (the scanner import) runs the preview scan and
// hands the picture back with ShowPreview.

#include <QDialog>
#include <QImage>

#include "scan/ScanTypes.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class ScanPreview;

class ScanSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // `device_label` names the scanner for the user.
  ScanSettingsDialog(const ScanCaps& caps, const QString& device_label, QWidget* parent = nullptr);

  ScanSettings Settings() const;
  // The settings of a preview: the chosen source and colour, a low
  // resolution, the whole bed.
  ScanSettings PreviewSettings() const;
  void ShowPreviewRunning();
  void ShowPreview(const QImage& picture);
  void ShowPreviewFailed(const QString& text);

  // Null where the device does not offer the setting.
  QComboBox* SourceBox() const { return m_Source; }
  QComboBox* ModeBox() const { return m_Mode; }
  QComboBox* ResolutionList() const { return m_ResolutionList; }
  QSpinBox* ResolutionBox() const { return m_ResolutionBox; }
  QDoubleSpinBox* AreaBox(int edge) const { return m_Edges[edge]; }  // left, top, right, bottom
  ScanPreview* Preview() const { return m_Preview; }
  QPushButton* PreviewButton() const { return m_PreviewButton; }
  QPushButton* ScanButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }

 signals:
  void PreviewRequested();

 private:
  void AreaChanged();
  void PreviewEnded();
  void SetArea(double left, double top, double right, double bottom);

  ScanCaps m_Caps;
  QComboBox* m_Source = nullptr;
  QComboBox* m_Mode = nullptr;
  QComboBox* m_ResolutionList = nullptr;
  QSpinBox* m_ResolutionBox = nullptr;
  QDoubleSpinBox* m_Edges[4] = {nullptr, nullptr, nullptr, nullptr};
  ScanPreview* m_Preview;
  QPushButton* m_PreviewButton;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
};
