#pragma once
// The fill dialog of the "Floodtint" command ("塗りつぶし"): the colour
// source (the current foreground colour, or a colour picked in a colour
// dialog when "色選択" is chosen; cancelling that dialog before any colour was
// picked goes back to the current colour) and the opacity in percent, 0 to
// 100, with up and down arrows. A typed opacity that is not 0 to 100 in at
// most three digits beeps and the last accepted text stays; an empty field
// counts as 0. OK writes the colour and the opacity into the parameters.
//
// GUI thread only, shown modal from the command's Run. The key hook is off
// while it is up, so keys typed into it reach no shortcut.

#include <QDialog>

#include "AppEngine.h"
#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class Canvex;

class FillDialog : public QDialog {
  Q_OBJECT
 public:
  // `engine` gives the foreground colour (may be null: the colour already
  // in `params` is kept). Both are borrowed for the dialog's life.
  FillDialog(Canvex* engine, FloodtintParams* params, QWidget* parent = nullptr);

  QComboBox* ColourSourceBox() const { return m_Source; }
  QSpinBox* OpacityBox() const { return m_Opacity; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }

  void accept() override;

 private:
  void OnSourceChanged(int index);
  void OnSourceActivated(int index);

  KeyHookPause m_KeyHookPause;
  Canvex* m_Engine;            // borrowed
  FloodtintParams* m_Params;   // borrowed, written on OK
  TskPixel32 m_Colour;
  bool m_HasChosenColour = false;  // a colour was picked through "色選択"
  QComboBox* m_Source;
  QSpinBox* m_Opacity;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
};
