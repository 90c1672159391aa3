#pragma once
// The image-size dialog of the "Dpiset" command: the new width and height in
// pixels, "縦横比を固定" (on: typing one side sets the other from the size
// the document had when the dialog opened) and the interpolation. A size
// below 1 or above the largest the command takes is refused with a message
// and the dialog stays open. OK writes the size and the interpolation code
// (OpenCV's) into the parameters.
//
// GUI thread only, shown modal from the command's Run. The key hook is off
// while it is up, so keys typed into it reach no shortcut.

#include <QDialog>
#include <QString>

#include "AppEngine.h"
#include "../../plugins/CX_Command/Dpiset/DpisetParams.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class ImageSizeDialog : public QDialog {
  Q_OBJECT
 public:
  // `params` holds the document's size on entry; borrowed, written on OK.
  explicit ImageSizeDialog(DpisetParams* params, QWidget* parent = nullptr);

  QLineEdit* WidthEdit() const { return m_Width; }
  QLineEdit* HeightEdit() const { return m_Height; }
  QCheckBox* KeepAspectBox() const { return m_KeepAspect; }
  QComboBox* InterpolationBox() const { return m_Interpolation; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }
  // The last refusal message ("" when none).
  const QString& LastError() const { return m_LastError; }

  void accept() override;

 private:
  void FollowSide(QLineEdit* typed, QLineEdit* other, int typed_start, int other_start);

  KeyHookPause m_KeyHookPause;
  DpisetParams* m_Params;  // borrowed
  const int m_StartWidth;
  const int m_StartHeight;
  bool m_Writing = false;  // set while one side is written from the other
  QLineEdit* m_Width;
  QLineEdit* m_Height;
  QCheckBox* m_KeepAspect;
  QComboBox* m_Interpolation;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  QString m_LastError;
};
