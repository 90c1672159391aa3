#pragma once
// Keeps the Alt key alone away from the menu bar. Alone it is a key of the
// engine (by default the tool shift to the colour picker): the key hook has
// handed it on already, and the menu bar must not take it as the key that
// opens the menus, or the keys after it (arrows, Enter, Space, letters)
// went to the menus instead of the picture. Alt together with another key
// goes on as usual.
//
// Installed on the application by the main window, so it sees a key event
// before any widget's own filters do (the menu bar's is on the window).
// GUI thread only.

#include <QObject>

class LoneAltFilter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
