#pragma once
// The toolbar customisation dialog ("カスタマイズ"), modeless: every change
// shows on the toolbars at once.
// - "ツールバー": the toolbars, each checked while shown; a new toolbar of the
//   user's own (at most ten), renaming and deleting those, and resetting a
//   toolbar to its first contents.
// - "コマンド": the commands by menu; a command is added to the chosen
//   toolbar with "追加" or by dragging it onto any toolbar; the toolbar's
//   buttons can be removed, moved and separated.
//
// GUI thread only. The toolbar set and the catalog are borrowed and outlive
// the dialog.

#include <functional>

#include <QDialog>

class CommandCatalog;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolBar;
class ToolBarSet;

class ToolBarCustomizeDialog : public QDialog {
  Q_OBJECT
 public:
  ToolBarCustomizeDialog(ToolBarSet* toolbars, const CommandCatalog* commands, QWidget* parent);

  // The widgets, for the tests.
  QTabWidget* Tabs() const { return m_Tabs; }
  QListWidget* ToolBarList() const { return m_ToolBars; }
  QListWidget* CategoryList() const { return m_Categories; }
  QListWidget* CommandList() const { return m_CommandList; }
  QComboBox* TargetBox() const { return m_Target; }
  QListWidget* ItemList() const { return m_Items; }
  QPushButton* Button(const char* name) const;

  // The name asked for a new or renamed toolbar; tests replace it. Empty:
  // the user cancelled.
  std::function<QString(const QString& title, const QString& suggestion)> m_AskName;

 private:
  void FillToolBars();
  // The checks follow the toolbars shown or hidden by other means too (the
  // ウィンドウ menu, a floating toolbar's close button).
  void SyncChecks();
  void FillCommands();
  void FillItems();
  QToolBar* SelectedToolBar() const;
  QToolBar* TargetToolBar() const;
  void NewToolBar();
  void RenameToolBar();

  ToolBarSet* m_Set;                 // borrowed
  const CommandCatalog* m_Commands;  // borrowed
  QTabWidget* m_Tabs;
  QListWidget* m_ToolBars;
  QListWidget* m_Categories;
  QListWidget* m_CommandList;
  QComboBox* m_Target;
  QListWidget* m_Items;
  bool m_Filling = false;
};
