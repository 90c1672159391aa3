#pragma once
// The "ショートカット" page: every command of the engine's command table with
// its shortcut key (see KeyBindingPage.h).
//
// GUI thread only (see ConfigPage.h).

#include "dialogs/settings/KeyBindingPage.h"

class CXConfig_Shortcut : public KeyBindingPage {
 public:
  CXConfig_Shortcut() : KeyBindingPage(Table::kShortcut) {}
  void Create(QWidget* area, const ConfigDialogParams& params) override;
};
