#pragma once
// The "環境設定" page: the canvas window's background colour and the
// history limit in a property grid. Apply hands a changed colour and a
// changed limit to the engine (which passes them on to every open document)
// and has every document recomposed, so the views show the new background.
//
// GUI thread only (see ConfigPage.h).

#include "dialogs/settings/ConfigPage.h"

class ColorPropertyEdit;
class IntPropertyEdit;
class PropertyGrid;

class CXConfig_Environment : public ICXConfig_DialogComponent {
 public:
  ~CXConfig_Environment() override;
  void Create(QWidget* area, const ConfigDialogParams& params) override;
  void Apply() override;

  PropertyGrid* Grid() const { return m_Grid; }
  ColorPropertyEdit* ColorProperty() const { return m_Color; }
  IntPropertyEdit* HistoryProperty() const { return m_History; }

 private:
  ConfigDialogParams m_Params{};
  QWidget* m_Root = nullptr;  // the page's controls
  PropertyGrid* m_Grid = nullptr;
  ColorPropertyEdit* m_Color = nullptr;
  IntPropertyEdit* m_History = nullptr;
};
