#pragma once
// The tab area of the document windows as painters know it from other
// programs: only the active tab carries a close button (a click on another
// tab's corner must not close a picture by accident), and a button at the
// right end of the tab area lists every open document, for when the tabs no
// longer fit.
//
// GUI thread only. Attached to a tabbed QMdiArea and owned by it.

#include <QObject>

class QMdiArea;
class QMenu;
class QTabBar;
class QToolButton;

// Adds one checkable entry per document window of the area to the menu, the
// active one checked; choosing one activates its window. With `numbered` the
// first nine get the mnemonics 1-9 (the ウィンドウ menu).
void AddDocumentEntries(QMenu* menu, QMdiArea* area, bool numbered);

class DocumentTabs : public QObject {
  Q_OBJECT
 public:
  // The area must be in tabbed view with closable tabs.
  explicit DocumentTabs(QMdiArea* area);

  // The document list button (for tests).
  QToolButton* ListButton() const { return m_List; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void ShowLiteralTitles();
  void ShowCloseOnActiveOnly();
  void PlaceListButton();

  QMdiArea* m_Area;
  QTabBar* m_Bar;
  QToolButton* m_List;
  QMenu* m_Menu;
};
