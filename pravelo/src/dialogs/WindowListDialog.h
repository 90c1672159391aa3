#pragma once
// The list of document windows ("ウィンドウ"): the open documents by title,
// the active one selected. "アクティブにする" brings the chosen window to the
// front and ends the dialog; "保存" saves the chosen documents; "ウィンドウを
// 閉じる" closes them (asking for modified ones, as closing always does);
// "OK" ends the dialog.
//
// GUI thread only. The main frame is borrowed and outlives the dialog.

#include <QDialog>

class MainFrame;
class QListWidget;
class QPushButton;
class ChildFrame;

class WindowListDialog : public QDialog {
  Q_OBJECT
 public:
  WindowListDialog(MainFrame* frame, QWidget* parent);

  QListWidget* List() const { return m_List; }
  QPushButton* Button(const char* name) const;

 private:
  void Fill();
  void UpdateButtons();
  QList<ChildFrame*> Chosen() const;

  MainFrame* m_Frame;  // borrowed
  QListWidget* m_List;
};
