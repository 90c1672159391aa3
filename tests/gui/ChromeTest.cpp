// The frame's chrome: auto-hiding panes, the toolbars the user arranges
// (customisation dialog and drops), the window list, the ウィンドウ menu, the
// status bar's lock indicators and the window layout written at quit.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "ChildFrame.h"
#include "CommandCatalog.h"
#include "CanvexUIDoc.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "ToolBarSet.h"
#include "ToolPane.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/LogCapture.h"
#include "dialogs/ToolBarCustomizeDialog.h"
#include "dialogs/WindowListDialog.h"
#include "panes/CLayerWnd.h"
#include "widgets/AutoHidePanes.h"
#include "widgets/LockIndicators.h"
#include "widgets/PaneTitleBar.h"
#include "X11Keyboard.h"

namespace {

using ChromeTest = GuiFixture;

void Send(QWidget* w, QEvent::Type type) {
  QEvent ev(type);
  QApplication::sendEvent(w, &ev);
}

QStringList Texts(const QToolBar* bar) {
  QStringList texts;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) {
      texts << "-";
    } else if (a->objectName() != "customize") {
      texts << a->text();
    }
  }
  return texts;
}

TEST_F(ChromeTest, APaneHidesAtItsEdgeSlidesOutOnTheTabAndDocksAgain) {
  ToolPane* pane = frame_->GetToolPane();
  AutoHidePanes* hide = frame_->GetAutoHide();
  QWidget* content = pane->widget();
  ASSERT_TRUE(pane->isVisible());
  // The pointer rests over the document area. Where an earlier test left it
  // (the pointer outlives the window) it may lie where the pane slides out,
  // and a pane under the pointer rightly stays out.
  QWidget* area = frame_->MdiArea()->viewport();
  QTest::mouseMove(frame_->windowHandle(), area->mapTo(frame_.get(), area->rect().center()));
  PaneTitleBar* bar = hide->TitleBarOf(pane);
  ASSERT_NE(bar, nullptr);
  // The caption strip is never narrower than the caption.
  EXPECT_GE(pane->width(), bar->minimumSizeHint().width());

  bar->PinButton()->click();
  EXPECT_TRUE(hide->IsAutoHidden(pane));
  EXPECT_FALSE(pane->isVisible());
  QAbstractButton* tab = hide->TabOf(pane);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->text(), "ツール");
  EXPECT_TRUE(tab->isVisible());

  // Resting on the tab slides the pane out with its content.
  Send(tab, QEvent::Enter);
  EXPECT_EQ(hide->SlidOut(), pane);
  ASSERT_TRUE(hide->SlideFrame()->isVisible());
  EXPECT_TRUE(hide->SlideFrame()->isAncestorOf(content));
  // Beside the tab's strip, not over it.
  const int tab_right = tab->mapTo(frame_.get(), QPoint(tab->width(), 0)).x();
  EXPECT_GE(hide->SlideFrame()->geometry().left(), tab_right);
  EXPECT_LE(hide->SlideFrame()->geometry().left(), tab_right + 8);
  // A click elsewhere puts it back at once.
  QTest::mouseClick(frame_->MdiArea()->viewport(), Qt::LeftButton);
  EXPECT_EQ(hide->SlidOut(), nullptr);
  EXPECT_EQ(pane->widget(), content);

  // Leaving it slides it back after a moment.
  Send(tab, QEvent::Enter);
  ASSERT_EQ(hide->SlidOut(), pane);
  Send(tab, QEvent::Leave);
  Send(hide->SlideFrame(), QEvent::Enter);
  Send(hide->SlideFrame(), QEvent::Leave);
  EXPECT_EQ(hide->SlidOut(), pane);
  EXPECT_TRUE(QTest::qWaitFor([&] { return hide->SlidOut() == nullptr; }, 5000));

  // The pin of the slid-out pane docks it again.
  Send(tab, QEvent::Enter);
  ASSERT_EQ(hide->SlidOut(), pane);
  hide->SlideFrame()->findChild<PaneTitleBar*>()->PinButton()->click();
  EXPECT_FALSE(hide->IsAutoHidden(pane));
  EXPECT_TRUE(pane->isVisible());
  EXPECT_EQ(pane->widget(), content);
  EXPECT_EQ(hide->TabOf(pane), nullptr);
}

TEST_F(ChromeTest, AutoHiddenPanesAndUserToolBarsAreKeptForTheNextStart) {
  frame_->GetAutoHide()->SetAutoHide(frame_->GetToolPane(), true);
  ToolBarSet* bars = frame_->GetToolBars();
  QToolBar* mine = bars->AddUserToolBar("マイツール");
  ASSERT_NE(mine, nullptr);
  const QString mirror = CommandCatalog::EngineKey("Sidewend");
  bars->SetItems(mine, {mirror, ToolBarSet::kSeparator, CommandCatalog::FrameKey(ID_FILE_OPEN)});
  bars->RemoveItem(bars->Standard(), 0);  // no New button
  frame_->SaveLayout();

  MainFrame again(engine_.get());
  ASSERT_TRUE(again.GetAutoHide()->IsAutoHidden(again.GetToolPane()));
  std::vector<QToolBar*> restored = again.GetToolBars()->ToolBars();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[1]->objectName(), "UserToolBar1");
  EXPECT_EQ(restored[1]->windowTitle(), "マイツール");
  EXPECT_EQ(again.GetToolBars()->Items(restored[1]), bars->Items(mine));
  EXPECT_EQ(Texts(restored[1]), QStringList({"左右反転", "-", "ファイルを開く"}));
  EXPECT_FALSE(Texts(restored[0]).contains("新規作成"));
}

// A layout file from elsewhere may name its toolbars as it likes: names
// that are taken (the standard toolbar's, another user toolbar's) or not a
// user toolbar's at all get a free name, so each toolbar keeps its own
// buttons across the next restart.
TEST_F(ChromeTest, UserToolBarsOfAForeignLayoutKeepTheirOwnButtons) {
  const QString mirror = CommandCatalog::EngineKey("Sidewend");
  const QString flip = CommandCatalog::EngineKey("Topwend");
  const QString open = CommandCatalog::FrameKey(ID_FILE_OPEN);
  frame_->SaveLayout();
  {
    QSettings s(QString::fromStdString(dir_.File("layout.ini")), QSettings::IniFormat);
    s.setValue("ToolBars/users", QStringList({"StandardToolBar\tA", "UserToolBar1\tB", "UserToolBar1\tC", "\tD"}));
    s.setValue("ToolBars/UserToolBar1/items", QStringList({"-", mirror}));
  }
  Restart();
  ToolBarSet* bars = frame_->GetToolBars();
  std::vector<QToolBar*> all = bars->ToolBars();
  ASSERT_EQ(all.size(), 5u);
  QStringList names;
  for (QToolBar* bar : all) names << bar->objectName();
  EXPECT_EQ(names.removeDuplicates(), 0) << names.join(' ').toStdString();
  for (QToolBar* bar : all) EXPECT_TRUE(bar->objectName().startsWith(bar == all[0] ? "Standard" : "UserToolBar"));
  EXPECT_EQ(all[0]->objectName(), "StandardToolBar");
  EXPECT_TRUE(Texts(all[0]).contains("新規作成"));
  // Each bar now gets buttons of its own; they come back as they were.
  const QStringList own[] = {{mirror}, {flip}, {open}, {mirror, flip}};
  for (int i = 0; i < 4; ++i) bars->SetItems(all[i + 1], own[i]);
  const QStringList standard = bars->Items(all[0]);
  frame_->SaveLayout();
  Restart();
  all = frame_->GetToolBars()->ToolBars();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(frame_->GetToolBars()->Items(all[0]), standard);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(all[i + 1]->windowTitle(), QString(QChar('A' + i)));
    EXPECT_EQ(frame_->GetToolBars()->Items(all[i + 1]), own[i]) << i;
  }
}

// A pane hidden at its edge slides out as wide as it was docked, also after
// a restart, when it has been hidden from the start and has no width of its
// own to take.
TEST_F(ChromeTest, AnAutoHiddenPaneSlidesOutAsWideAfterARestart) {
  const auto slid_out_width = [this] {
    AutoHidePanes* hide = frame_->GetAutoHide();
    QDockWidget* pane = frame_->GetLayerWnd();
    if (!hide->IsAutoHidden(pane)) return -1;
    hide->SlideOut(pane);
    const int width = hide->SlideFrame()->width();
    hide->SlideIn();
    return width;
  };
  QDockWidget* pane = frame_->GetLayerWnd();
  ASSERT_TRUE(pane->isVisible());
  const int docked = pane->width();
  ASSERT_GT(docked, 160);  // wider than the least a slid-out pane gets
  frame_->GetAutoHide()->SetAutoHide(pane, true);
  EXPECT_EQ(slid_out_width(), docked);
  frame_->SaveLayout();

  Restart();
  EXPECT_EQ(slid_out_width(), docked);
}

// A width kept from a larger screen (or a foreign layout file) slides the
// pane out no wider than the window has room for: its edge, its pin and
// its close button stay in reach.
TEST_F(ChromeTest, AnAutoHiddenPaneSlidesOutWithinAWindowSmallerThanItsKeptWidth) {
  struct Case {
    const char* pane;
    int kept;
    bool right;  // docked on the right, else on the left
  };
  const Case cases[] = {{"CLayerWnd", 1500, true}, {"ToolPane", 1500, false}, {"CLayerWnd", 2000000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pane) + " " + std::to_string(c.kept));
    QDockWidget* pane = frame_->findChild<QDockWidget*>(c.pane);
    ASSERT_NE(pane, nullptr);
    frame_->GetAutoHide()->SetAutoHide(pane, true);
    frame_->SaveLayout();
    {
      QSettings s(QString::fromStdString(dir_.File("layout.ini")), QSettings::IniFormat);
      s.setValue("MainFrame/autohideExtents", QVariantMap{{c.pane, c.kept}});
    }
    Restart();
    frame_->resize(800, 600);
    frame_->show();
    AutoHidePanes* hide = frame_->GetAutoHide();
    pane = frame_->findChild<QDockWidget*>(c.pane);
    ASSERT_TRUE(hide->IsAutoHidden(pane));
    hide->SlideOut(pane);
    const QRect out = hide->SlideFrame()->geometry();
    EXPECT_TRUE(frame_->rect().contains(out)) << out.x() << "," << out.y() << " " << out.width() << "x" << out.height();
    // It reaches no further than the canvas area's far edge.
    const QRect room = frame_->centralWidget()->geometry();
    EXPECT_TRUE(c.right ? out.left() >= room.left() : out.right() <= room.right());
    EXPECT_GE(out.width(), 120);
    hide->SlideIn();
    hide->SetAutoHide(pane, false);
  }
}

TEST_F(ChromeTest, ADamagedLayoutIsKeptAsBakAndOnlyAFailedWriteIsReported) {
  const std::string layout = dir_.File("layout.ini");
  const std::string damaged_forms[] = {
      // An unclosed section: QSettings cannot parse it.
      "[MainFrame\nstate=@ByteArray(\\0\\x1\n\x01\xfe\n",
      // Cut short inside a key: found only once the section's keys are read.
      "[MainFrame]\nautohide=@Invalid()\ngeome",
  };
  for (const std::string& damaged : damaged_forms) {
    SCOPED_TRACE(damaged);
    WriteAll(layout, damaged);
    LogCapture log;
    frame_->SaveLayout();
    EXPECT_EQ(frame_->UnsavedLayout(), "");
    EXPECT_EQ(ReadAll(layout + ".bak"), damaged);
    EXPECT_TRUE(log.Contains(LOG_LEVEL_1, "window layout ini file is damaged, kept as " + layout + ".bak"));
    QSettings written(QString::fromStdString(layout), QSettings::IniFormat);
    EXPECT_FALSE(written.value("MainFrame/state").toByteArray().isEmpty());
    EXPECT_EQ(written.status(), QSettings::NoError);
  }

  // A write that fails is still named: a folder stands where the file goes.
  std::filesystem::remove(layout);
  std::filesystem::create_directory(layout);
  frame_->SaveLayout();
  EXPECT_EQ(frame_->UnsavedLayout(), layout);
}

// A named pipe where the layout file goes (a leftover of a script, a
// mistaken link) holds up neither the start nor the quit: it reads as no
// layout, and the layout that cannot be written there is named.
TEST_F(ChromeTest, APipeInPlaceOfTheLayoutHoldsUpNeitherStartNorQuit) {
  const std::string layout = dir_.File("layout.ini");
  std::filesystem::remove(layout);
  ASSERT_EQ(::mkfifo(layout.c_str(), 0600), 0);
  // The window is made on this thread: a read waiting for a writer is let
  // go by writers that come and go, and counted.
  std::atomic<bool> done{false}, had_to_write{false};
  std::thread watchdog([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (std::chrono::steady_clock::now() < give_up) continue;
      const int fd = ::open(layout.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        had_to_write = true;
        ::close(fd);
      }
    }
  });
  {
    MainFrame again(engine_.get());
    EXPECT_TRUE(again.GetToolPane()->isVisibleTo(&again));  // the first start's layout
    again.SaveLayout();
    EXPECT_EQ(again.UnsavedLayout(), layout);
  }
  done = true;
  watchdog.join();
  EXPECT_FALSE(had_to_write) << "the layout file was waited on";
  EXPECT_TRUE(std::filesystem::is_fifo(layout));
}

TEST_F(ChromeTest, TheCustomisationDialogArrangesToolbars) {
  frame_->OnCommand(ID_VIEW_CUSTOMIZE);
  ToolBarCustomizeDialog* dlg = frame_->CustomizeDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->isModal());
  EXPECT_EQ(dlg->windowTitle(), "カスタマイズ");
  ToolBarSet* bars = frame_->GetToolBars();

  // A new toolbar of the user's own, named by the user.
  dlg->m_AskName = [](const QString&, const QString&) { return QStringLiteral("よく使う"); };
  dlg->Button("new")->click();
  ASSERT_EQ(bars->ToolBars().size(), 2u);
  QToolBar* mine = bars->ToolBars()[1];
  EXPECT_EQ(mine->windowTitle(), "よく使う");
  EXPECT_EQ(dlg->ToolBarList()->count(), 2);

  // "表示" / "上下反転" added to it.
  const QList<QListWidgetItem*> view = dlg->CategoryList()->findItems("表示", Qt::MatchExactly);
  ASSERT_EQ(view.size(), 1);
  dlg->CategoryList()->setCurrentItem(view.front());
  QStringList commands;
  for (int i = 0; i < dlg->CommandList()->count(); ++i) commands << dlg->CommandList()->item(i)->text();
  EXPECT_EQ(commands, QStringList({"左右反転", "上下反転"}));
  dlg->CommandList()->setCurrentRow(1);
  dlg->TargetBox()->setCurrentIndex(1);
  dlg->Button("add")->click();
  dlg->Button("separator")->click();
  EXPECT_EQ(Texts(mine), QStringList({"上下反転", "-"}));
  EXPECT_EQ(dlg->ItemList()->count(), 2);

  // The standard toolbar: a button moved, removed, and the defaults back.
  dlg->TargetBox()->setCurrentIndex(0);
  const QStringList standard = Texts(bars->Standard());
  dlg->ItemList()->setCurrentRow(0);
  dlg->Button("down")->click();
  EXPECT_EQ(Texts(bars->Standard()).mid(0, 2), QStringList({standard[1], standard[0]}));
  dlg->Button("remove")->click();
  EXPECT_EQ(Texts(bars->Standard()).size(), standard.size() - 1);
  dlg->ToolBarList()->setCurrentRow(0);
  EXPECT_FALSE(dlg->Button("delete")->isEnabled());  // the standard toolbar stays
  dlg->Button("reset")->click();
  EXPECT_EQ(Texts(bars->Standard()), standard);

  // Unchecking hides a toolbar; deleting takes a user's toolbar away.
  dlg->ToolBarList()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(mine->isHidden());
  dlg->ToolBarList()->setCurrentRow(1);
  dlg->Button("delete")->click();
  EXPECT_EQ(bars->ToolBars().size(), 1u);

  // Ten toolbars of one's own at most.
  for (int i = 0; i < ToolBarSet::kMaxUserToolBars; ++i) dlg->Button("new")->click();
  EXPECT_EQ(bars->ToolBars().size(), 1u + ToolBarSet::kMaxUserToolBars);
  EXPECT_FALSE(dlg->Button("new")->isEnabled());
  EXPECT_EQ(bars->AddUserToolBar("11"), nullptr);
  dlg->close();
}

// Toolbars of one name: the commands added to the second all go to it, as
// the dialog's target stays on that toolbar; and a new toolbar is offered a
// name no toolbar has, also after one before it was deleted.
TEST_F(ChromeTest, TheCustomisationDialogTellsToolbarsOfOneNameApart) {
  frame_->OnCommand(ID_VIEW_CUSTOMIZE);
  ToolBarCustomizeDialog* dlg = frame_->CustomizeDialog();
  ASSERT_NE(dlg, nullptr);
  ToolBarSet* bars = frame_->GetToolBars();
  QStringList offered;
  dlg->m_AskName = [&](const QString&, const QString& suggestion) {
    offered << suggestion;
    return suggestion;
  };
  dlg->Button("new")->click();
  dlg->Button("new")->click();
  dlg->ToolBarList()->setCurrentRow(1);
  dlg->Button("delete")->click();
  dlg->Button("new")->click();
  EXPECT_EQ(offered, QStringList({"ユーザー定義 1", "ユーザー定義 2", "ユーザー定義 1"}));
  const std::vector<QToolBar*> all = bars->ToolBars();
  ASSERT_EQ(all.size(), 3u);
  dlg->m_AskName = [](const QString&, const QString&) { return QStringLiteral("同じ名前"); };
  for (int row : {1, 2}) {
    dlg->ToolBarList()->setCurrentRow(row);
    dlg->Button("rename")->click();
  }
  EXPECT_EQ(all[2]->windowTitle(), "同じ名前");

  const QList<QListWidgetItem*> view = dlg->CategoryList()->findItems("表示", Qt::MatchExactly);
  ASSERT_EQ(view.size(), 1);
  dlg->CategoryList()->setCurrentItem(view.front());
  dlg->TargetBox()->setCurrentIndex(2);
  for (int row : {0, 1}) {
    dlg->CommandList()->setCurrentRow(row);
    dlg->Button("add")->click();
  }
  EXPECT_EQ(dlg->TargetBox()->currentIndex(), 2);
  EXPECT_EQ(Texts(all[2]), QStringList({"左右反転", "上下反転"}));
  EXPECT_EQ(Texts(all[1]), QStringList());
  dlg->close();
}

// The dialog stays open while toolbars are shown and hidden elsewhere (the
// ウィンドウ menu): its checks follow, so a click on one does what it shows.
TEST_F(ChromeTest, TheCustomisationDialogsChecksFollowToolbarsHiddenElsewhere) {
  frame_->OnCommand(ID_VIEW_CUSTOMIZE);
  ToolBarCustomizeDialog* dlg = frame_->CustomizeDialog();
  ASSERT_NE(dlg, nullptr);
  QToolBar* standard = frame_->GetToolBars()->Standard();
  QListWidgetItem* item = dlg->ToolBarList()->item(0);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->checkState(), Qt::Checked);
  standard->toggleViewAction()->trigger();
  ASSERT_TRUE(standard->isHidden());
  EXPECT_EQ(item->checkState(), Qt::Unchecked);
  // Checking it shows the toolbar again.
  item->setCheckState(Qt::Checked);
  EXPECT_FALSE(standard->isHidden());
  standard->toggleViewAction()->trigger();
  standard->toggleViewAction()->trigger();
  EXPECT_EQ(item->checkState(), Qt::Checked);
  dlg->close();
}

// What a drag (from the dialog, or Alt and a toolbar button) drops.
TEST_F(ChromeTest, CommandsDropOntoToolbarsBeforeTheButtonUnderThePointer) {
  ToolBarSet* bars = frame_->GetToolBars();
  QToolBar* standard = bars->Standard();
  const QStringList before = Texts(standard);
  auto drop = [&](QToolBar* bar, QPoint at, const QString& key, const QString& source) {
    QMimeData mime;
    mime.setData(ToolBarSet::kDragFormat, key.toUtf8());
    if (!source.isEmpty()) mime.setData("application/x-pravelo-command-source", source.toUtf8());
    // As a drag arrives: it enters the toolbar, then drops.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent ev(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &ev);
    return ev.isAccepted();
  };
  // A command from the dialog, dropped on the first button: it goes first.
  QWidget* first = standard->widgetForAction(standard->actions().front());
  ASSERT_TRUE(drop(standard, first->geometry().center(), CommandCatalog::EngineKey("Topwend"), ""));
  EXPECT_EQ(Texts(standard), QStringList({"上下反転"}) + before);
  // The same button moved to the end of the toolbar.
  const QPoint end = standard->widgetForAction(standard->actions().back())->geometry().center();
  ASSERT_TRUE(drop(standard, end, CommandCatalog::EngineKey("Topwend"), "StandardToolBar\t0"));
  EXPECT_EQ(Texts(standard), before + QStringList({"上下反転"}));
}

// Alt and a drag moves a toolbar button. The drop rebuilds the toolbar's
// buttons, the dragged one among them, while the drag is still running: the
// drag must not go with its button. Only a display has drag and drop.
TEST_F(ChromeTest, AButtonDraggedWithAltMovesAlongItsToolbar) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  QToolBar* standard = frame_->GetToolBars()->Standard();
  const QStringList before = Texts(standard);
  ASSERT_GE(before.size(), 2);
  QWindow* window = frame_->windowHandle();
  const auto centre = [&](QAction* a) {
    QWidget* w = standard->widgetForAction(a);
    return w->mapTo(frame_.get(), w->rect().center());
  };
  const QPoint from = centre(standard->actions().front());
  const QPoint to = centre(standard->actions().back());  // the customise button: the end
  bool dropped = false;
  // Run by the drag's own event loop, as the painter's hand would.
  QTimer::singleShot(0, [&] {
    for (int x = from.x(); x < to.x(); x += 8) QTest::mouseMove(window, QPoint(x, from.y()));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, to);
    dropped = true;
  });
  QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, from);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(Texts(standard), before.mid(1) + before.mid(0, 1));
  // The deletions left for later have run too.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(Texts(standard), before.mid(1) + before.mid(0, 1));
}

TEST_F(ChromeTest, WindowMenuListsBarsPanesAndDocuments) {
  ChildFrame* a = NewWhiteDocument(20, 20);
  ChildFrame* b = NewWhiteDocument(20, 20);
  ASSERT_TRUE(a && b);
  a->GetDocument()->SetPathName("/x/first.png");
  a->UpdateTitle();
  frame_->FillWindowMenu();
  QStringList texts;
  for (QAction* act : frame_->WindowMenu()->actions()) {
    if (!act->isSeparator()) texts << act->text();
  }
  EXPECT_EQ(texts, QStringList({"標準", "ツール", "ヒストリ", "ブラシ", "エフェクト", "ツールエディット", "HSVサークル",
                                "RGBスライダー", "パレット", "レイヤー", "ナビゲーター", "カスタマイズ...", "&1 first.png*", "&2 untitled*",
                                "ウィンドウ(&W)..."}));
  // The history, brush, effect, colour and palette panes start hidden, the tool, navigator and tool options panes shown.
  for (QAction* act : frame_->WindowMenu()->actions()) {
    if (QStringList({"ヒストリ", "ブラシ", "エフェクト", "HSVサークル", "RGBスライダー", "パレット"}).contains(act->text())) {
      EXPECT_FALSE(act->isChecked()) << act->text().toStdString();
    } else if (act->text() == "ツール" || act->text() == "ツールエディット" || act->text() == "ナビゲーター") {
      EXPECT_TRUE(act->isChecked()) << act->text().toStdString();
    }
  }
}

TEST_F(ChromeTest, TheWindowListActivatesAndClosesDocuments) {
  ChildFrame* a = NewWhiteDocument(20, 20);
  ChildFrame* b = NewWhiteDocument(20, 20);
  ASSERT_TRUE(a && b);
  a->GetDocument()->SetModifiedFlag(false);
  a->GetDocument()->SetPathName("/x/first.png");
  a->UpdateTitle();
  ASSERT_EQ(frame_->MdiArea()->activeSubWindow(), b);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<WindowListDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), "ウィンドウ");
    ASSERT_EQ(dlg->List()->count(), 2);
    EXPECT_EQ(dlg->List()->item(0)->text(), "first.png");
    EXPECT_TRUE(dlg->List()->item(1)->isSelected());  // the active one
    dlg->List()->setCurrentRow(0);
    dlg->Button("activate")->click();
  });
  frame_->OnCommand(ID_WINDOW_MANAGER);
  EXPECT_TRUE(shown);
  EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), a);

  // Closing the unmodified one from the list asks nothing.
  int asked = 0;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Discard);
  };
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<WindowListDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->List()->setCurrentRow(0);
    dlg->Button("close")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->List()->count() == 1; }, 5000));
    dlg->Button("ok")->click();
  });
  frame_->OnCommand(ID_WINDOW_MANAGER);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
}

TEST_F(ChromeTest, StatusBarShowsTheLockIndicators) {
  LockIndicators* locks = frame_->GetLockIndicators();
  ASSERT_NE(locks, nullptr);
  QStringList texts;
  for (auto lock : {LockIndicators::kCaps, LockIndicators::kNum, LockIndicators::kScroll}) {
    texts << locks->Label(lock)->text();
    // Greyed while off; the offscreen platform has no keyboard locks.
    if (QGuiApplication::platformName() == "offscreen") {
      EXPECT_FALSE(locks->IsOn(lock));
      EXPECT_FALSE(locks->Label(lock)->isEnabled());
    }
  }
  EXPECT_EQ(texts, QStringList({"CAP", "NUM", "SCRL"}));
}

// On a display the indicators follow the keyboard: a lock toggled shows at
// the next key.
TEST_F(ChromeTest, LockIndicatorsFollowTheKeyboard) {
  if (!SetX11CapsLock(true)) GTEST_SKIP() << "no X display";
  LockIndicators* locks = frame_->GetLockIndicators();
  QTest::keyClick(frame_->windowHandle(), Qt::Key_A);
  EXPECT_TRUE(locks->IsOn(LockIndicators::kCaps));
  EXPECT_TRUE(locks->Label(LockIndicators::kCaps)->isEnabled());
  ASSERT_TRUE(SetX11CapsLock(false));
  QTest::keyClick(frame_->windowHandle(), Qt::Key_A);
  EXPECT_FALSE(locks->IsOn(LockIndicators::kCaps));
  EXPECT_FALSE(locks->Label(LockIndicators::kCaps)->isEnabled());
}

}  // namespace
