#pragma once
// The dialog that registers a colour in the selected palette under a name
// ("NewPaletteColor": "名前", the name field holding "noname", "OK",
// "キャンセル"). It keeps the foreground colour of the moment it was opened;
// OK adds that colour to the engine's selected palette under the typed name
// (an empty name included) and closes, Cancel only closes.
//
// Modeless: several may be open at once. While any is open the key hook is
// off, so typing a name runs no shortcut. It deletes itself when closed.
//
// GUI thread only. The engine is borrowed and outlives the dialog.

#include <optional>

#include <QDialog>

#include "AppEngine.h"
#include "tesselkit/TskPixel32.h"

class QLineEdit;
class QPushButton;
class Canvex;

class CNewPaletteColorDialog : public QDialog {
  Q_OBJECT
 public:
  CNewPaletteColorDialog(Canvex* engine, TskPixel32 colour, QWidget* parent);

  TskPixel32 Colour() const { return m_Colour; }
  QLineEdit* NameEdit() const { return m_Name; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }

  void accept() override;
  void done(int result) override;

 private:
  std::optional<KeyHookPause> m_KeyHookPause;  // while the dialog is up
  Canvex* m_Engine;  // borrowed
  TskPixel32 m_Colour;
  QLineEdit* m_Name;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
};
