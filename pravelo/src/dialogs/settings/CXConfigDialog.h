#pragma once
// The settings dialog ("設定"): a tree of pages on the left ("環境設定",
// "入力補正", "キーコンフィグ" with "ショートカット" and "ツールシフト") and
// the chosen page on the right; "OK", "キャンセル" and "適用" below. One
// page exists at a time, from the choice of its tree item to the next choice
// or the dialog's end; its changes reach the engine only through 適用 or OK
// and are lost when another page is chosen first. No page shows until a
// tree item is chosen. The engine writes the settings to its files when it
// shuts down; the dialog writes no file.
//
// While the dialog is open the key hook is off: keys pressed in the dialog
// (a shortcut being set, say) do not act on the documents.
//
// GUI thread only. The engine is borrowed and outlives the dialog.

#include <memory>

#include <QDialog>

#include "dialogs/settings/ConfigPage.h"

class Canvex;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CXConfigDialog : public QDialog {
  Q_OBJECT
 public:
  CXConfigDialog(Canvex* engine, QWidget* parent);
  ~CXConfigDialog() override;

  // Runs the dialog modally (the main frame's "設定" command).
  static int ShowDialog(Canvex* engine, QWidget* parent);

  QTreeWidget* Tree() const { return m_Tree; }
  // The tree item of a page, by its text.
  QTreeWidgetItem* TreeItem(const QString& text) const;
  ICXConfig_DialogComponent* CurrentPage() const { return m_Page.get(); }
  QWidget* PageArea() const { return m_PageArea; }
  QPushButton* OkButton() const { return m_OK; }
  QPushButton* CancelButton() const { return m_Cancel; }
  QPushButton* ApplyButton() const { return m_Apply; }

 private:
  void OnTreeSelection(QTreeWidgetItem* item);
  void OnButton(ICXConfig_DialogComponent::Command command);

  ConfigDialogParams m_Params;
  QTreeWidget* m_Tree;
  QWidget* m_PageArea;
  QPushButton* m_OK;
  QPushButton* m_Cancel;
  QPushButton* m_Apply;
  std::unique_ptr<ICXConfig_DialogComponent> m_Page;  // null while no page shows
};
