#pragma once
// One page of the settings dialog. A page builds its controls in the page
// area the dialog gives it, fills them from the engine, collects the user's
// changes and hands them to the engine only when the dialog asks it to
// (適用 or OK). Its controls and its pending changes go with the page when
// the user turns to another page or the dialog ends.
//
// GUI thread only. The page owns its controls through the page area's
// widget tree: its destructor deletes them. The engine and the dialog are
// borrowed and outlive the page.

class CXConfigDialog;
class Canvex;
class QVBoxLayout;
class QWidget;

// What every page is given: the dialog and the engine.
struct ConfigDialogParams {
  CXConfigDialog* dialog;
  Canvex* engine;
};

class ICXConfig_DialogComponent {
 public:
  // The dialog's buttons, as the page sees them.
  enum Command { kApply = 1006, kOK = 1011, kCancel = 1012 };

  virtual ~ICXConfig_DialogComponent() = default;
  // Builds the page's controls as children of `area` and fills them.
  virtual void Create(QWidget* area, const ConfigDialogParams& params) = 0;
  // Hands the page's changes to the engine.
  virtual void Apply() = 0;
  // Sees a button press before the dialog acts on it; true when the page
  // took it (the dialog then does nothing more with it).
  virtual bool Message(Command) { return false; }
};

// A new root widget for a page's controls, filling the page area, laid out
// as a column without margins; returns its layout. The page deletes the root
// when it goes.
QVBoxLayout* AddPageRoot(QWidget* area, QWidget** root);
