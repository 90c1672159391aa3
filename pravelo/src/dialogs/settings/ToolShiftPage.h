#pragma once
// The "ツールシフト" page: the tool-shift time (how long a tool-shift key
// must be held for the tool to come back when it is let go) and every tool
// with its tool-shift key (see KeyBindingPage.h). Apply also stores the
// time in the engine's configuration.
//
// GUI thread only (see ConfigPage.h).

#include "dialogs/settings/KeyBindingPage.h"

class QLineEdit;

class CXConfig_ToolShift : public KeyBindingPage {
 public:
  CXConfig_ToolShift() : KeyBindingPage(Table::kToolShift) {}
  void Create(QWidget* area, const ConfigDialogParams& params) override;
  void Apply() override;

  QLineEdit* TimeEdit() const { return m_Time; }

 private:
  QLineEdit* m_Time = nullptr;
};
