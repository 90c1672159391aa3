#include "MainFrame.h"

#include <optional>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QDockWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "AppEngine.h"
#include "AppFolders.h"
#include "BackgroundJob.h"
#include "BusyWait.h"
#include "CommandCatalog.h"
#include "DocumentTabs.h"
#include "ToolBarSet.h"
#include "dialogs/CBrushPopupWnd.h"
#include "dialogs/CCXEMBrushEditDialog.h"
#include "dialogs/ToolBarCustomizeDialog.h"
#include "dialogs/WindowListDialog.h"
#include "dialogs/settings/CXConfigDialog.h"
#include "widgets/AutoHidePanes.h"
#include "widgets/LockIndicators.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "EffectTreePane.h"
#include "FileDialogs.h"
#include "LayoutWrite.h"
#include "LoneAltFilter.h"
#include "NewFileDialog.h"
#include "SaveAllQuestion.h"
#include "ToolPane.h"
#include "WholeDocumentSave.h"
#include "panes/CBrushSelectWnd.h"
#include "panes/CHistoryWnd.h"
#include "panes/CNavigatorWnd.h"
#include "panes/CToolEditWnd.h"
#include "canvex/CXCommandMG.h"
#include "canvex/ImgFileIOMG.h"
#include "panes/CHSVCircleWnd.h"
#include "panes/CPaletteWnd.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerStrips.h"
#include "panes/CLayerWnd.h"
#include "panes/CRGBSliderWnd.h"
#include "canvex/Canvex.h"
#include "canvex/HistoryMark.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"
#include "platform/FileSystem.h"
#include "scan/LoadFromTWAIN.h"

namespace {

QString BuildTitle() {
  return QStringLiteral("Pravelo (x64) (build %1)").arg(QStringLiteral(__DATE__));
}

// The file a path leads to, links, "." and ".." resolved. A file that is not
// (or no longer) on the disk is named by its folder and its name: QFileInfo
// would take any two missing files for one, so a document whose file was
// deleted would refuse every save under a new name.
QString FileIdentity(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (info.exists()) return info.canonicalFilePath();
  const QString folder = info.absoluteDir().canonicalPath();
  if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
  return folder + '/' + info.fileName();
}

}  // namespace

MainFrame::MainFrame(Canvex* engine)
    : m_Engine(engine),
      m_ScanCommand(std::make_unique<LoadFromTWAIN>(this)),
      m_OpenJob(std::make_unique<BackgroundJob>()),
      m_Commands(std::make_unique<CommandCatalog>()) {
  setObjectName("MainFrame");
  CXCommandMG::AddExtrnCommandToTable(kScanCommandName, m_ScanCommand.get());
  setWindowTitle(BuildTitle());
  m_Mdi = new QMdiArea(this);
  m_Mdi->setViewMode(QMdiArea::TabbedView);
  m_Mdi->setTabsClosable(true);
  m_Mdi->setDocumentMode(true);
  new DocumentTabs(m_Mdi);
  setCentralWidget(m_Mdi);
  connect(m_Mdi, &QMdiArea::subWindowActivated, this, &MainFrame::OnSubWindowActivated);
  m_AskSaveChanges = [this](const QString& title) {
    return QMessageBox::question(this, BuildTitle(),
                                 QStringLiteral("%1 への変更を保存しますか?").arg(title),
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  };
  m_AskSaveAll = [this](const QStringList& titles) {
    return MakeSaveAllQuestion(BuildTitle(), titles, this)->exec();
  };
  m_ReportSaveFailure = [this](const QString& text) {
    QMessageBox::warning(this, BuildTitle(), text);
  };
  m_AutoHide = new AutoHidePanes(this);
  BuildMenus();
  // Ahead of every widget's own filters, the menu bar's among them.
  qApp->installEventFilter(new LoneAltFilter(this));
  BuildToolBar();
  BuildStatusBar();
  BuildPanes();
  FillWindowMenu();
  setAcceptDrops(true);
  RestoreLayout();
  // Idle: a running command gets its first step as soon as the event loop
  // runs dry, and the next ones every 15 ms. The 15 ms timer runs only while
  // a command does: without one it would wake an idle program 67 times a
  // second for nothing.
  auto* idle_timer = new QTimer(this);
  idle_timer->setObjectName("IdleStepTimer");
  auto schedule_step = [this, idle_timer](bool from_timer) {
    ICXCommand* running = m_Engine->GetRunningCommand();
    if (running == nullptr) {
      idle_timer->stop();
      return;
    }
    if (!idle_timer->isActive()) idle_timer->start(15);
    // A command that keeps running after its step (the scanner import waits
    // on its dialogs) waits for the timer: stepped each time the loop runs
    // dry, it would keep the loop from ever sleeping, as the step is itself
    // what the loop ran.
    if (!from_timer && running == m_SteppedCommand) return;
    // Not while a file opens: the active document changes when it is added.
    if (m_IdleStepPending || m_OpenJob->IsRunning()) return;
    m_IdleStepPending = true;
    // Pending until the step returns: a command's modal dialog runs its own
    // event loop inside the step, which must not keep scheduling steps.
    QTimer::singleShot(0, this, [this] {
      if (m_OpenJob->IsRunning()) {
        m_IdleStepPending = false;
        return;
      }
      // A command (an undo from the menu or a shortcut, say) acts on what
      // the panes show: a value typed there and not yet entered is recorded
      // before the command's first step, so an undo takes back that value
      // and the redo list is left as it was.
      ICXCommand* command = m_Engine->GetRunningCommand();
      if (command != nullptr && command != m_SteppedCommand) CommitPendingPaneEdits();
      m_SteppedCommand = command;
      // A step that failed part way has its entry taken back by the engine:
      // the document is then as the step found it, and so is its modified
      // mark (a saved document stays saved).
      const std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile();
      QPointer<ChildFrame> child = ChildOf(file);
      std::optional<HistoryMark> before;
      if (child) {
        child->HoldModifiedFlag();
        before.emplace(*file);
      }
      m_Engine->OnIdle();
      if (child && HistoryMark(*file) == *before) child->PutBackHeldModifiedFlag();
      if (m_Engine->GetRunningCommand() != command) m_SteppedCommand = nullptr;
      m_IdleStepPending = false;
    });
  };
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [schedule_step] { schedule_step(false); });
  // A loop that only processes events and never blocks (a nested one that
  // polls) still brings the first step of a command started meanwhile.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
          [schedule_step] { schedule_step(false); });
  connect(idle_timer, &QTimer::timeout, this, [schedule_step] { schedule_step(true); });
}

MainFrame::~MainFrame() {
  // Document windows go first: their views stop drawing before the documents close.
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) delete w;
  // A scan still running ends first (no command has the empty name, so
  // nothing starts in its place); then the engine forgets the command.
  if (m_Engine->GetRunningCommand() == m_ScanCommand.get()) m_Engine->RunCommandAsync("", nullptr);
  CXCommandMG::RemoveExtrnCommandToTable(kScanCommandName);
  m_ScanCommand.reset();
  m_Engine->SetBrushPopupWnd(nullptr);
}

QAction* MainFrame::AddCommand(QMenu* menu, const QString& text, int id, const QString& category) {
  QAction* a = menu ? menu->addAction(text) : new QAction(text, this);
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_Commands->Add(CommandCatalog::FrameKey(id), menu ? menu->title() : category, a);
  return a;
}

QAction* MainFrame::AddEngineCommand(QMenu* menu, const QString& text, const char* name) {
  const int id = m_Engine->GetCommandID(name);
  QAction* a = menu->addAction(text);
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  // A command that is not installed is shown, but cannot be chosen.
  a->setEnabled(id >= 0);
  m_Commands->Add(CommandCatalog::EngineKey(name), menu->title(), a);
  return a;
}

void MainFrame::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル"));
  AddCommand(file, QStringLiteral("新規作成"), ID_FILE_NEW)->setShortcut(QKeySequence::New);
  AddCommand(file, QStringLiteral("ファイルを開く"), ID_FILE_OPEN)->setShortcut(QKeySequence::Open);
  AddCommand(file, QStringLiteral("上書き保存"), ID_FILE_SAVE)->setShortcut(QKeySequence::Save);
  AddCommand(file, QStringLiteral("名前をつけて保存"), ID_FILE_SAVE_AS);
  m_ScanAction = AddCommand(file, QStringLiteral("スキャナから読み込み"), ID_SCAN_IMAGE);
  file->addSeparator();
  AddCommand(file, QStringLiteral("終了"), ID_APP_EXIT);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集"));
  AddEngineCommand(edit, QStringLiteral("やり直し"), "Forestep");
  AddEngineCommand(edit, QStringLiteral("元に戻す"), "Backstep");

  QMenu* image = menuBar()->addMenu(QStringLiteral("画像"));
  AddEngineCommand(image, QStringLiteral("トーンカーブ"), "Gammabend");
  AddEngineCommand(image, QStringLiteral("レベル補正"), "Rangefix");
  AddEngineCommand(image, QStringLiteral("カラーバランス"), "Huepoise");
  image->addSeparator();
  AddEngineCommand(image, QStringLiteral("キャンバスサイズ変更"), "Easelspan");
  AddEngineCommand(image, QStringLiteral("画像解像度変更"), "Dpiset");

  QMenu* select = menuBar()->addMenu(QStringLiteral("範囲選択"));
  AddEngineCommand(select, QStringLiteral("すべてを選択"), "Pickwhole");
  AddEngineCommand(select, QStringLiteral("選択を解除"), "Pickclear");
  AddEngineCommand(select, QStringLiteral("選択範囲を反転"), "Pickinvert");

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示"));
  AddEngineCommand(view, QStringLiteral("左右反転"), "Sidewend");
  AddEngineCommand(view, QStringLiteral("上下反転"), "Topwend");

  m_WindowMenu = menuBar()->addMenu(QStringLiteral("ウィンドウ"));
  connect(m_WindowMenu, &QMenu::aboutToShow, this, &MainFrame::FillWindowMenu);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール"));
  AddCommand(tools, QStringLiteral("ブラシの読み込み"), ID_LOAD_BRUSH);
  AddCommand(tools, QStringLiteral("設定"), ID_SETTINGS);

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ"));
  // The About box is reached from the toolbar; the help menu stays empty.
  AddCommand(nullptr, QStringLiteral("バージョン情報"), ID_APP_ABOUT, help->title());
  AddCommand(nullptr, QStringLiteral("カスタマイズ..."), ID_VIEW_CUSTOMIZE, m_WindowMenu->title());
  AddCommand(nullptr, QStringLiteral("ウィンドウ(&W)..."), ID_WINDOW_MANAGER, m_WindowMenu->title());
}

void MainFrame::BuildToolBar() {
  auto icon = [&](int id, QStyle::StandardPixmap pixmap) {
    m_Commands->Find(CommandCatalog::FrameKey(id))->setIcon(style()->standardIcon(pixmap));
  };
  icon(ID_FILE_NEW, QStyle::SP_FileIcon);
  icon(ID_FILE_OPEN, QStyle::SP_DialogOpenButton);
  icon(ID_FILE_SAVE, QStyle::SP_DialogSaveButton);
  icon(ID_APP_ABOUT, QStyle::SP_MessageBoxInformation);
  m_ToolBars = new ToolBarSet(this, m_Commands.get(), [this] { OnCommand(ID_VIEW_CUSTOMIZE); });
  // Cut, copy, paste and print have no command behind them: no buttons.
  m_ToolBars->AddStandard(QStringLiteral("標準"),
                          {CommandCatalog::FrameKey(ID_FILE_NEW), CommandCatalog::FrameKey(ID_FILE_OPEN),
                           CommandCatalog::FrameKey(ID_FILE_SAVE), ToolBarSet::kSeparator,
                           CommandCatalog::FrameKey(ID_APP_ABOUT)});
}

void MainFrame::BuildStatusBar() {
  // The idle text comes back whenever a menu's hint is cleared.
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (text.isEmpty()) statusBar()->showMessage(QStringLiteral("準備完了"));
  });
  statusBar()->showMessage(QStringLiteral("準備完了"));
  m_LockIndicators = new LockIndicators(statusBar());
  statusBar()->addPermanentWidget(m_LockIndicators);
}

void MainFrame::AddPane(QDockWidget* pane, Qt::DockWidgetArea area, bool visible) {
  addDockWidget(area, pane);
  m_AutoHide->Manage(pane);
  pane->setVisible(visible);
  m_Panes.push_back(pane);
}

void MainFrame::AddPaneToggles(QMenu* menu) {
  for (QToolBar* bar : m_ToolBars->ToolBars()) menu->addAction(bar->toggleViewAction());
  for (QDockWidget* pane : m_Panes) {
    // An auto-hidden pane counts as shown; unchecking it closes it.
    QAction* a = menu->addAction(pane->windowTitle());
    a->setCheckable(true);
    a->setChecked(pane->isVisible() || m_AutoHide->IsAutoHidden(pane));
    a->setData(QVariant::fromValue<QObject*>(pane));
    connect(a, &QAction::triggered, this, [this, pane](bool show) {
      if (show) {
        pane->show();
        pane->raise();
      } else {
        m_AutoHide->SetAutoHide(pane, false);
        pane->hide();
      }
    });
  }
  menu->addSeparator();
  menu->addAction(m_Commands->Find(CommandCatalog::FrameKey(ID_VIEW_CUSTOMIZE)));
}

void MainFrame::FillWindowMenu() {
  m_WindowMenu->clear();
  AddPaneToggles(m_WindowMenu);
  if (!m_Mdi->subWindowList().isEmpty()) m_WindowMenu->addSeparator();
  AddDocumentEntries(m_WindowMenu, m_Mdi, true);
  m_WindowMenu->addAction(m_Commands->Find(CommandCatalog::FrameKey(ID_WINDOW_MANAGER)));
}

QMenu* MainFrame::createPopupMenu() {
  auto* menu = new QMenu(this);
  AddPaneToggles(menu);
  return menu;
}

void MainFrame::ShowCustomizeDialog() {
  if (m_Customize == nullptr) {
    m_Customize = new ToolBarCustomizeDialog(m_ToolBars, m_Commands.get(), this);
    m_Customize->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_Customize->show();
  m_Customize->raise();
  m_Customize->activateWindow();
}

ToolBarCustomizeDialog* MainFrame::CustomizeDialog() const { return m_Customize; }

void MainFrame::ShowWindowList() {
  WindowListDialog dialog(this, this);
  dialog.exec();
}

void MainFrame::BuildPanes() {
  m_ToolPane = new ToolPane(m_Engine, this);
  AddPane(m_ToolPane, Qt::LeftDockWidgetArea, true);
  m_HistoryWnd = new CHistoryWnd(m_Engine, this);
  AddPane(m_HistoryWnd, Qt::RightDockWidgetArea, false);
  m_BrushSelectWnd = new CBrushSelectWnd(m_Engine, this);
  AddPane(m_BrushSelectWnd, Qt::RightDockWidgetArea, false);
  m_EffectTreeWnd = new CEffectTreeWnd(m_Engine, this);
  AddPane(m_EffectTreeWnd, Qt::RightDockWidgetArea, false);
  connect(m_EffectTreeWnd, &CEffectTreeWnd::RunStarting, this, [this](const std::shared_ptr<ImgFile>& file) {
    if (ChildFrame* c = ChildOf(file)) c->HoldModifiedFlag();
  });
  connect(m_EffectTreeWnd, &CEffectTreeWnd::RunTookBackItsStep, this, [this](const std::shared_ptr<ImgFile>& file) {
    if (ChildFrame* c = ChildOf(file)) c->PutBackHeldModifiedFlag();
  });
  m_ToolEditWnd = new CToolEditWnd(m_Engine, this);
  AddPane(m_ToolEditWnd, Qt::TopDockWidgetArea, true);
  // The brush tool shows the brush-size popup on a right click.
  m_BrushPopup = std::make_unique<CBrushPopupWnd>();
  m_Engine->SetBrushPopupWnd(m_BrushPopup.get());
  // The colour windows and the palette dock on the right, hidden at first.
  m_HSVCircleWnd = new CHSVCircleWnd(m_Engine, this);
  AddPane(m_HSVCircleWnd, Qt::RightDockWidgetArea, false);
  m_RGBSliderWnd = new CRGBSliderWnd(m_Engine, this);
  AddPane(m_RGBSliderWnd, Qt::RightDockWidgetArea, false);
  m_PaletteWnd = new CPaletteWnd(m_Engine, this);
  AddPane(m_PaletteWnd, Qt::RightDockWidgetArea, false);
  m_LayerWnd = new CLayerWnd(m_Engine, this);
  AddPane(m_LayerWnd, Qt::RightDockWidgetArea, true);
  // A layer shown or hidden, clipped or protected makes no history entry but
  // is saved with the document: closing it afterwards must ask.
  const auto mark_modified = [this](const std::shared_ptr<ImgFile>& file) {
    if (ChildFrame* c = ChildOf(file)) c->MarkModified();
  };
  connect(m_LayerWnd->Frame(), &CLayerFrame::SavedFlagChanged, this, mark_modified);
  connect(m_LayerWnd->LockState(), &CLayerLockState::SavedFlagChanged, this, mark_modified);
  m_NavigatorWnd = new CNavigatorWnd(m_Engine, this);
  // A wheel turn over the navigator zooms the active view about its centre.
  m_NavigatorWnd->m_ForwardWheel = [this](bool up) {
    if (ChildFrame* child = ActiveChild()) {
      CanvasView* view = child->GetView();
      view->ZoomStep(up, QPointF(view->viewport()->width() / 2, view->viewport()->height() / 2));
    }
  };
  AddPane(m_NavigatorWnd, Qt::RightDockWidgetArea, true);
}

void MainFrame::CommitPendingPaneEdits() {
  if (!m_LayerWnd) return;
  m_LayerWnd->AlphaEdit()->Commit();
  m_LayerWnd->Frame()->CommitRename();
}

void MainFrame::RecordPendingWork(ChildFrame* child) {
  CommitPendingPaneEdits();
  child->CatchUpWithHistory();
}

void MainFrame::OnCommand(int id) {
  if (m_Engine->RunCommandAsync(id, nullptr)) return;
  switch (id) {
    case ID_FILE_NEW: OnFileNew(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_SAVE:
      if (ChildFrame* c = ActiveChild()) SaveDocument(c, false);
      break;
    case ID_FILE_SAVE_AS:
      if (ChildFrame* c = ActiveChild()) SaveDocument(c, true);
      break;
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_LOAD_BRUSH: OnLoadBrush(); break;
    // No document window: the scan makes its own document.
    case ID_SCAN_IMAGE: m_Engine->RunCommandAsync(kScanCommandName, nullptr); break;
    case ID_SETTINGS: CXConfigDialog::ShowDialog(m_Engine, this); break;
    case ID_VIEW_CUSTOMIZE: ShowCustomizeDialog(); break;
    case ID_WINDOW_MANAGER: ShowWindowList(); break;
    default: break;
  }
}

void MainFrame::OnFileNew() {
  NewFileDialog dlg(m_Engine, SizeTemplateFile(m_Engine->GetFolders()), this);
  if (dlg.exec() != QDialog::Accepted || !dlg.GetCreatedFile()) return;
  AddDocument(dlg.GetCreatedFile(), "");
}

void MainFrame::OnFileOpen() {
  std::string path;
  if (RunOpenFileDialog(this, path)) OpenOrActivate(path);
}

void MainFrame::OnLoadBrush() {
  KeyHookPause pause;
  const QString path =
      QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(DialogStartPath("")),
                                   "Adobe PhotoShop Brush (.abr) (*.abr)");
  if (path.isEmpty()) return;
  RememberDialogFolder(path.toStdString());
  m_Engine->LoadBrush(path.toUtf8().constData());
}

void MainFrame::OnAbout() {
  QMessageBox::about(this, QStringLiteral("バージョン情報"), QStringLiteral("Pravelo Version 1.0"));
}

ChildFrame* MainFrame::AddDocument(std::shared_ptr<ImgFile> file, const std::string& path, bool modified) {
  if (!file) return nullptr;
  auto doc = std::make_unique<CanvexUIDoc>(m_Engine, file, modified);
  if (!path.empty()) doc->SetPathName(path);
  auto* child = new ChildFrame(this, std::move(doc));
  connect(child, &QWidget::windowTitleChanged, this, &MainFrame::UpdateFrameTitle);
  m_Mdi->addSubWindow(child);
  child->showMaximized();
  m_Mdi->setActiveSubWindow(child);
  child->GetView()->SetActive(true);
  return child;
}

ChildFrame* MainFrame::OpenDocumentFile(const std::string& path) {
  // The file is read off the GUI thread while the window repaints and holds
  // the painter's input; nothing else opens meanwhile.
  Canvex::ReadFile read;
  const bool ran = RunWhileBusy(
      *m_OpenJob,
      [this, file_path = path, &read](BackgroundJob&) {
        if (m_BeforeReading) m_BeforeReading();
        read = m_Engine->ReadImgFile(file_path.c_str());
      },
      this, QFileInfo(QString::fromStdString(path)).fileName());
  if (!ran) return nullptr;
  // Added here, on the GUI thread; the engine reports a file it could not read.
  std::shared_ptr<ImgFile> file = m_Engine->AdoptImgFile(std::move(read), path.c_str());
  // Opening is not an edit: a file only looked at closes without a question.
  return AddDocument(file, path, false);
}

ChildFrame* MainFrame::OpenOrActivate(const std::string& path) {
  if (m_OpenJob->IsRunning()) return nullptr;
  if (ChildFrame* open = ChildWithPath(path)) {
    m_Mdi->setActiveSubWindow(open);
    return open;
  }
  return OpenDocumentFile(path);
}

ChildFrame* MainFrame::ChildWithPath(const std::string& path) const {
  const QString wanted = FileIdentity(path);
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
    auto* c = qobject_cast<ChildFrame*>(w);
    if (!c || c->GetDocument()->GetPathName().empty()) continue;
    if (FileIdentity(c->GetDocument()->GetPathName()) == wanted) return c;
  }
  return nullptr;
}

ChildFrame* MainFrame::ActiveChild() const {
  return qobject_cast<ChildFrame*>(m_Mdi->activeSubWindow());
}

ChildFrame* MainFrame::ChildOf(const std::shared_ptr<ImgFile>& file) const {
  if (!file) return nullptr;
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
    auto* c = qobject_cast<ChildFrame*>(w);
    if (c && c->GetDocument()->GetImgFile() == file) return c;
  }
  return nullptr;
}

bool MainFrame::SaveDocument(ChildFrame* child, bool save_as) {
  if (!child) return false;
  std::string path = child->GetDocument()->GetPathName();
  if (save_as || path.empty()) {
    if (path.empty()) path = child->GetDocument()->GetTitle();
    if (!RunSaveFileDialog(this, path)) return false;
  }
  return SaveDocumentAs(child, path);
}

bool MainFrame::SaveDocumentAs(ChildFrame* child, const std::string& path) {
  CanvexUIDoc* doc = child->GetDocument();
  if (!doc->GetImgFile()) return false;
  // Two windows on one file: the later save (a "save all" at quit, say)
  // would silently write over the other's work.
  if (ChildFrame* other = ChildWithPath(path); other != nullptr && other != child) {
    m_ReportSaveFailure(QStringLiteral("%1 を保存できませんでした。\n"
                                       "このファイルは別のウィンドウで開いています。"
                                       "別の名前で保存するか、そのウィンドウを閉じてから保存してください。")
                            .arg(QString::fromStdString(path)));
    return false;
  }
  // Counted before the mark is set.
  RecordPendingWork(child);
  // A key or the quit question came while the pen was still down: the stroke
  // ends here, so the file holds all it painted and no paint that would
  // follow is left behind a document marked saved.
  child->GetView()->GetPenInput().EndHeldStroke();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The engine writes beside the target and replaces it only once written.
  // Its alerts during the save (a drawing thread's too) are gathered into
  // the one message below.
  bool ok = false;
  const std::vector<std::string> raised =
      platform::GatherAlerts([&] { ok = m_Engine->SaveAsImgFile(path.c_str(), doc->GetImgFile()); });
  QApplication::restoreOverrideCursor();
  if (!ok) {
    QStringList engine_texts;
    for (const std::string& a : raised) engine_texts << QString::fromStdString(a);
    // The document stays modified under its old name.
    QString text = QStringLiteral("%1 を保存できませんでした。\n%2")
                       .arg(QString::fromStdString(path), SaveFailureReason(path));
    if (!engine_texts.isEmpty()) text += "\n\n" + engine_texts.join('\n');
    m_ReportSaveFailure(text);
    return false;
  }
  doc->SetPathName(path);
  // A flat picture of a layered document: the layers are kept nowhere yet.
  doc->SetModifiedFlag(!SaveKeepsWholeDocument(path, *doc->GetImgFile()));
  child->UpdateTitle();
  return true;
}

bool MainFrame::SaveBeforeClosing(ChildFrame* child) {
  const CanvexUIDoc* doc = child->GetDocument();
  const std::string path = doc->GetPathName();
  // Writing the flat picture again would close the window on layers kept
  // nowhere, though the painter chose to keep the changes.
  if (path.empty() || !doc->GetImgFile() || SaveKeepsWholeDocument(path, *doc->GetImgFile())) {
    return SaveDocument(child, false);
  }
  // A flat type picked here knowingly is written, and the close goes on.
  std::string whole = ForceExtension(path, ImgFileIOMG::kNativeExt + 1);  // the extension without its dot
  if (!RunSaveFileDialog(this, whole)) return false;
  return SaveDocumentAs(child, whole);
}

bool MainFrame::SaveModified(ChildFrame* child) {
  if (m_DiscardingAll) return true;
  // So that the question knows of it.
  RecordPendingWork(child);
  if (!child->GetDocument()->IsModified()) return true;
  const int answer = m_AskSaveChanges(QString::fromStdString(child->GetDocument()->GetTitle()));
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Save) return SaveBeforeClosing(child);
  return true;
}

void MainFrame::UpdateFrameTitle() {
  const ChildFrame* child = ActiveChild();
  setWindowTitle(child ? BuildTitle() + " - " + child->windowTitle() : BuildTitle());
}

void MainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  UpdateFrameTitle();
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
    if (auto* c = qobject_cast<ChildFrame*>(w); c && c != window) c->GetView()->SetActive(false);
  }
  auto* child = qobject_cast<ChildFrame*>(window);
  if (child) child->GetView()->SetActive(true);
  // With a document window active the scanner item runs the engine command.
  if (m_ScanAction) {
    const int id = child ? m_Engine->GetCommandID(kScanCommandName) : ID_SCAN_IMAGE;
    m_ScanAction->disconnect();
    connect(m_ScanAction, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // What the panes hold unentered is work the question must count.
  CommitPendingPaneEdits();
  // Several modified documents: one question for all of them.
  QList<ChildFrame*> modified;
  QStringList titles;
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
    auto* c = qobject_cast<ChildFrame*>(w);
    if (c) c->CatchUpWithHistory();
    if (c && c->GetDocument()->IsModified()) {
      modified << c;
      titles << QString::fromStdString(c->GetDocument()->GetTitle());
    }
  }
  if (modified.size() > 1) {
    const int answer = m_AskSaveAll(titles);
    if (answer == QMessageBox::Cancel) {
      event->ignore();
      return;
    }
    if (answer == QMessageBox::SaveAll) {
      for (ChildFrame* c : modified) {
        m_Mdi->setActiveSubWindow(c);
        if (!SaveBeforeClosing(c)) {  // cancelled or failed: the program stays
          event->ignore();
          return;
        }
      }
    }
    // The answer given, no window is asked again (one saved as a flat
    // picture is still marked modified, and would be).
    m_DiscardingAll = true;
  } else if (modified.size() == 1) {
    // Asked before any window closes (the area closes the others even when
    // one refuses), so Cancel leaves every document open; the answer given,
    // the window is not asked again.
    if (!SaveModified(modified.front())) {
      event->ignore();
      return;
    }
    m_DiscardingAll = true;
  }
  m_Mdi->closeAllSubWindows();
  m_DiscardingAll = false;
  if (!m_Mdi->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  // A brush edit dialog still open keeps what it set: its changes are in the
  // brush already (and were painted with). Left open, the quit would close it
  // as a Cancel and the brush list would be written without them.
  for (CCXEMBrushEditDialog* dialog : findChildren<CCXEMBrushEditDialog*>()) {
    if (dialog->isVisible()) dialog->accept();
  }
  SaveLayout();
  QMainWindow::closeEvent(event);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) OpenOrActivate(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
}

void MainFrame::SaveLayout() {
  const std::string file = LayoutFile(m_Engine->GetFolders());
  const bool saved = WriteLayoutFile(file, [this](QSettings& s) {
    m_ToolBars->Save(s);
    s.setValue("MainFrame/autohide", m_AutoHide->SaveState());
    s.setValue("MainFrame/autohideExtents", m_AutoHide->SaveExtents());
    // Panes slide back in before the layout is taken.
    m_AutoHide->SlideIn();
    s.setValue("MainFrame/geometry", saveGeometry());
    s.setValue("MainFrame/state", saveState());
  });
  m_UnsavedLayout = saved ? std::string() : file;
}

void MainFrame::RestoreLayout() {
  const std::string file = LayoutFile(m_Engine->GetFolders());
  // A named pipe in the file's place would hold up the start until someone
  // wrote to it: anything but a regular file reads as no layout.
  if (platform::PathExists(file) && !platform::FileExists(file)) return;
  QSettings s(QString::fromStdString(file), QSettings::IniFormat);
  // The toolbars exist before the layout that places them is read.
  m_ToolBars->Restore(s);
  restoreGeometry(s.value("MainFrame/geometry").toByteArray());
  restoreState(s.value("MainFrame/state").toByteArray());
  m_AutoHide->RestoreState(s.value("MainFrame/autohide").toStringList(),
                           s.value("MainFrame/autohideExtents").toMap());
}
