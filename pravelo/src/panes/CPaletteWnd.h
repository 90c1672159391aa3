#pragma once
// The palette pane ("パレット"): a strip with the register and delete buttons,
// the list of palettes, and the chip grid of the selected palette below
// (CPaletteFrame.h).
//
// - Choosing a palette in the list selects it in the engine; the engine's
//   notice shows it in the grid. The list is chosen with the mouse and never
//   holds the keyboard: keys stay the shortcuts'.
// - The register button ("色登録") opens a dialog that adds the foreground
//   colour of that moment to the selected palette under a name; the delete
//   button ("色削除") deletes the palette's selected colour (nothing when no
//   colour is selected).
// - A wheel turn anywhere over the pane scrolls the grid.
//
// The palettes, their colours and their file belong to the engine; the pane
// only shows them and forwards the user's actions.
//
// GUI thread only. The pane listens to the palette manager from its
// construction to its destruction; the engine is borrowed and outlives it.

#include <QDockWidget>
#include <QWidget>

#include "canvex/CXPaletteMG.h"

class Canvex;
class QComboBox;
class CHoverBitmapButton;
class CPaletteFrame;

// The strip with the register and delete buttons.
class CPaletteCtrlPane : public QWidget {
  Q_OBJECT
 public:
  CPaletteCtrlPane(Canvex* engine, QWidget* parent);
  void SetPalette(CXPalette_Ptr palette) { m_Palette = std::move(palette); }
  CHoverBitmapButton* RegisterButton() const { return m_Register; }
  CHoverBitmapButton* DeleteButton() const { return m_Delete; }

 private:
  void OnRegister();
  void OnDelete();

  Canvex* m_Engine;  // borrowed
  CXPalette_Ptr m_Palette;  // the selected palette, null for none
  CHoverBitmapButton* m_Register;
  CHoverBitmapButton* m_Delete;
};

class CPaletteWnd : public QDockWidget, public CXPaletteMGEventListener {
  Q_OBJECT
 public:
  CPaletteWnd(Canvex* engine, QWidget* parent);
  ~CPaletteWnd() override;

  void OnAddPalette(CXPalette_Ptr palette) override;
  void OnDeletePalette(CXPalette_Ptr palette) override;
  void OnChangeSelectPalette(CXPalette_Ptr selected, CXPalette_Ptr previous) override;

  QComboBox* PaletteList() const { return m_List; }
  CPaletteCtrlPane* ButtonStrip() const { return m_Ctrl; }
  CPaletteFrame* Grid() const { return m_Frame; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void FillList();
  void Layout();

  Canvex* m_Engine;  // borrowed
  QWidget* m_Body;  // the dock's widget; holds the three below
  QComboBox* m_List;
  CPaletteCtrlPane* m_Ctrl;
  CPaletteFrame* m_Frame;
};
