// The document tabs: a close button on the active tab only, and the list of
// open documents at the right end of the tab area.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "ChildFrame.h"
#include "DocumentTabs.h"
#include "GuiFixture.h"
#include "MainFrame.h"

namespace {

using DocumentTabsTest = GuiFixture;

// For each tab, whether its close button shows.
std::vector<bool> CloseButtonsShown(QTabBar* bar) {
  std::vector<bool> shown;
  for (int i = 0; i < bar->count(); ++i) {
    QWidget* b = bar->tabButton(i, QTabBar::RightSide);
    if (!b) b = bar->tabButton(i, QTabBar::LeftSide);
    shown.push_back(b && b->isVisible());
  }
  return shown;
}

TEST_F(DocumentTabsTest, CloseButtonOnTheActiveTabOnly) {
  auto* area = frame_->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  ChildFrame* first = NewWhiteDocument(64, 64);
  NewWhiteDocument(64, 64);
  NewWhiteDocument(64, 64);
  QTabBar* bar = area->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->count(), 3);
  ASSERT_EVENTUALLY(CloseButtonsShown(bar) == std::vector<bool>({false, false, true}));

  area->setActiveSubWindow(first);
  ASSERT_EVENTUALLY(CloseButtonsShown(bar) == std::vector<bool>({true, false, false}));

  bar->setCurrentIndex(1);
  ASSERT_EVENTUALLY(CloseButtonsShown(bar) == std::vector<bool>({false, true, false}));
}

TEST_F(DocumentTabsTest, ListButtonAtTheTabAreaEndActivatesADocument) {
  auto* area = frame_->findChild<QMdiArea*>();
  auto* list = area->findChild<QToolButton*>("DocumentListButton");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isVisible());  // no document, no tab area

  ChildFrame* first = NewWhiteDocument(64, 64);
  NewWhiteDocument(64, 64);
  QTabBar* bar = area->findChild<QTabBar*>();
  ASSERT_EVENTUALLY(list->isVisible());
  // Beside the tabs, not over them, and at the area's right edge.
  EXPECT_EQ(list->geometry().left(), bar->geometry().right() + 1);
  EXPECT_EQ(list->geometry().right(), area->width() - 1);
  EXPECT_EQ(list->geometry().top(), bar->geometry().top());

  // The area follows a resize of the window.
  frame_->resize(frame_->width() + 120, frame_->height());
  ASSERT_EVENTUALLY(list->geometry().right() == area->width() - 1);
  EXPECT_EQ(list->geometry().left(), bar->geometry().right() + 1);

  QMenu* menu = list->menu();
  emit menu->aboutToShow();
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), first->windowTitle());
  EXPECT_FALSE(entries[0]->isChecked());
  EXPECT_TRUE(entries[1]->isChecked());
  entries[0]->trigger();
  EXPECT_EQ(area->activeSubWindow(), first);
}

// "&" in a file name is shown, not taken for a mnemonic: in the tab (also
// after the title changes) and in the document list.
TEST_F(DocumentTabsTest, FileNamesWithAmpersandsShowAsTheyAre) {
  auto* area = frame_->findChild<QMdiArea*>();
  ChildFrame* doc = NewWhiteDocument(64, 64);
  QTabBar* bar = area->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  doc->setWindowTitle(QStringLiteral("a & b.pvd"));
  ASSERT_EVENTUALLY(bar->tabText(0) == QStringLiteral("a && b.pvd"));
  doc->setWindowTitle(QStringLiteral("R&D 絵.pvd*"));
  ASSERT_EVENTUALLY(bar->tabText(0) == QStringLiteral("R&&D 絵.pvd*"));
  doc->setWindowTitle(QStringLiteral("plain.pvd"));
  ASSERT_EVENTUALLY(bar->tabText(0) == QStringLiteral("plain.pvd"));

  QMenu menu;
  AddDocumentEntries(&menu, area, true);
  doc->setWindowTitle(QStringLiteral("x&y.pvd"));
  QMenu list;
  AddDocumentEntries(&list, area, false);
  ASSERT_EQ(list.actions().size(), 1);
  EXPECT_EQ(list.actions()[0]->text(), QStringLiteral("x&&y.pvd"));
  AddDocumentEntries(&menu, area, true);
  EXPECT_EQ(menu.actions().back()->text(), QStringLiteral("&1 x&&y.pvd"));
}

}  // namespace
