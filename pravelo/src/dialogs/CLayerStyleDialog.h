#pragma once
// The layer style dialog ("レイヤースタイル"): the blend mode ("合成モード:",
// the registered modes in registry order) and the opacity ("不透明度:", 0 to
// 100 %) of one plain layer. The layer shows each value as soon as it is
// chosen; OK records the opacity change and then the mode change as two
// undoable operations of the document (also when a value did not change:
// such an entry changes nothing); Cancel, Escape or closing the window puts
// the values the layer had back and records nothing. A typed opacity above
// 100 beeps and the last valid value comes back; an empty field is 0.
//
// The dialog makes both operations when it opens and runs their own Do and
// Undo to show a value; it owns them until OK hands them to the document or
// the dialog releases them.
//
// GUI thread only. The dialog holds the layer; the layer's document must
// outlive the dialog's end (a closed document takes its layers' dialogs
// along: the dialog only releases what it made).

#include <memory>

#include <QDialog>
#include <QString>

class ChangeLayerOpacityHandle;
class ChangeLayerSynthFourCCHandle;
class ImgFile;
class ImgLayer;
class KeyHookPause;
class QComboBox;
class QLineEdit;
class QPushButton;

class CLayerStyleDialog : public QDialog {
  Q_OBJECT
 public:
  CLayerStyleDialog(std::shared_ptr<ImgLayer> layer, QWidget* parent);
  ~CLayerStyleDialog() override;

  QComboBox* ModeBox() const { return m_Mode; }
  QLineEdit* OpacityBox() const { return m_Opacity; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }

  void accept() override;
  void reject() override;

 private:
  void OnOpacityEdited(const QString& text);
  void OnModeChosen(int index);
  // Takes back what the layer shows and releases both operations.
  void PutBack();

  std::shared_ptr<ImgLayer> m_Layer;
  std::weak_ptr<ImgFile> m_File;
  QString m_LastValid;
  int m_InitialPercent = 0;
  int m_InitialMode = -1;
  ChangeLayerOpacityHandle* m_OpacityOp = nullptr;        // owned until recorded or released
  ChangeLayerSynthFourCCHandle* m_ModeOp = nullptr;       // owned until recorded or released
  QComboBox* m_Mode;
  QLineEdit* m_Opacity;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  std::unique_ptr<KeyHookPause> m_KeyPause;
};
