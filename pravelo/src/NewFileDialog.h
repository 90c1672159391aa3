#pragma once
// The new-document dialog ("CreateNewFile"): a size template or a typed size
// in pixels, inches or millimetres, a resolution and a background. OK asks
// the engine for the document; sizes that make no sense are refused with a
// message and the dialog stays open.
//
// GUI thread only. The key hook is off for the dialog's lifetime.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "AppEngine.h"
#include "SizeTemplate.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class Canvex;
class ImgFile;

class NewFileDialog : public QDialog {
  Q_OBJECT
 public:
  NewFileDialog(Canvex* engine, const std::string& template_path, QWidget* parent = nullptr);

  std::shared_ptr<ImgFile> GetCreatedFile() const { return m_Created; }

  // The controls, for the tests.
  QComboBox* TemplateBox() const { return m_Templates; }
  QLineEdit* WidthEdit() const { return m_Width; }
  QLineEdit* HeightEdit() const { return m_Height; }
  QComboBox* UnitBox() const { return m_Unit; }
  QLineEdit* ResolutionEdit() const { return m_Resolution; }
  QComboBox* BackgroundBox() const { return m_Background; }
  QRadioButton* PortraitButton() const { return m_Portrait; }
  QRadioButton* LandscapeButton() const { return m_Landscape; }
  // The last refusal message ("" when none).
  const QString& LastError() const { return m_LastError; }
  // Refusals are shown in a message box unless this is off (tests).
  void SetShowErrors(bool show) { m_ShowErrors = show; }

  void accept() override;

 private:
  void ApplyTemplate(int index);
  void ClampField(QLineEdit* edit);
  // Exchanges width and height when the page is not of that orientation.
  void TurnTo(bool landscape);

  KeyHookPause m_KeyHookPause;
  Canvex* m_Engine;  // borrowed
  std::shared_ptr<ImgFile> m_Created;
  std::vector<SizeTemplate> m_TemplateList;
  QComboBox* m_Templates;
  QLineEdit* m_Width;
  QLineEdit* m_Height;
  QComboBox* m_Unit;
  QLineEdit* m_Resolution;
  QRadioButton* m_Portrait;
  QRadioButton* m_Landscape;
  QComboBox* m_Background;
  QString m_LastError;
  bool m_ShowErrors = true;
};
