#pragma once
// The "入力補正" page: the input smoothing, chosen from the engine's five.
// Apply selects the chosen one in the engine, which also keeps its name in
// the configuration.
//
// GUI thread only (see ConfigPage.h).

#include <string>
#include <vector>

#include "dialogs/settings/ConfigPage.h"

class CLabelComboBox;

class CXConfig_InputRevise : public ICXConfig_DialogComponent {
 public:
  ~CXConfig_InputRevise() override;
  void Create(QWidget* area, const ConfigDialogParams& params) override;
  void Apply() override;

  CLabelComboBox* Combo() const { return m_Combo; }

 private:
  ConfigDialogParams m_Params{};
  QWidget* m_Root = nullptr;  // the page's controls
  CLabelComboBox* m_Combo = nullptr;
  std::vector<std::string> m_Names;  // the combo box's entries
  int m_Index = -1;                   // the entry shown, bound to the combo box
};
