#include "MainFrame.h"

#include <mutex>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "EffectTreePane.h"
#include "FileDialogs.h"
#include "NewFileDialog.h"
#include "ToolPane.h"
#include "panes/CHSVCircleWnd.h"
#include "panes/CPaletteWnd.h"
#include "panes/CRGBSliderWnd.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"

namespace {

QString BuildTitle() {
  return QStringLiteral("Pravelo (x64) (build %1)").arg(QStringLiteral(__DATE__));
}

}  // namespace

MainFrame::MainFrame(Canvex* engine) : m_Engine(engine) {
  setObjectName("MainFrame");
  setWindowTitle(BuildTitle());
  m_Mdi = new QMdiArea(this);
  m_Mdi->setViewMode(QMdiArea::TabbedView);
  m_Mdi->setTabsClosable(true);
  m_Mdi->setDocumentMode(true);
  setCentralWidget(m_Mdi);
  connect(m_Mdi, &QMdiArea::subWindowActivated, this, &MainFrame::OnSubWindowActivated);
  m_AskSaveChanges = [this](const QString& title) {
    return QMessageBox::question(this, BuildTitle(),
                                 QStringLiteral("%1 への変更を保存しますか?").arg(title),
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  };
  m_ReportSaveFailure = [this](const QString& text) {
    QMessageBox::warning(this, BuildTitle(), text);
  };
  BuildMenus();
  BuildToolBar();
  statusBar()->showMessage(QStringLiteral("準備完了"));
  BuildPanes();
  setAcceptDrops(true);
  RestoreLayout();
  // Idle: a running command gets one step each time the event loop runs dry,
  // and at least every 15 ms while the loop is kept busy.
  auto schedule_step = [this] {
    if (m_IdleStepPending || m_Engine->GetRunningCommand() == nullptr) return;
    m_IdleStepPending = true;
    // Pending until the step returns: a command's modal dialog runs its own
    // event loop inside the step, which must not keep scheduling steps.
    QTimer::singleShot(0, this, [this] {
      m_Engine->OnIdle();
      m_IdleStepPending = false;
    });
  };
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          schedule_step);
  auto* idle_timer = new QTimer(this);
  connect(idle_timer, &QTimer::timeout, this, schedule_step);
  idle_timer->start(15);
}

MainFrame::~MainFrame() {
  // Document windows go first: their views stop drawing before the documents close.
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) delete w;
}

QAction* MainFrame::AddCommand(QMenu* menu, const QString& text, int id) {
  QAction* a = menu->addAction(text);
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  return a;
}

QAction* MainFrame::AddEngineCommand(QMenu* menu, const QString& text, const char* name) {
  return AddCommand(menu, text, m_Engine->GetCommandID(name));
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

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール"));
  AddCommand(tools, QStringLiteral("ブラシの読み込み"), ID_LOAD_BRUSH);
  AddCommand(tools, QStringLiteral("設定"), ID_SETTINGS);

  menuBar()->addMenu(QStringLiteral("ヘルプ"));
}

void MainFrame::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("標準"));
  bar->setObjectName("StandardToolBar");
  auto add = [&](QStyle::StandardPixmap icon, const QString& text, int id) {
    QAction* a = bar->addAction(style()->standardIcon(icon), text);
    if (id != 0) connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  add(QStyle::SP_FileIcon, QStringLiteral("新規作成"), ID_FILE_NEW);
  add(QStyle::SP_DialogOpenButton, QStringLiteral("開く"), ID_FILE_OPEN);
  add(QStyle::SP_DialogSaveButton, QStringLiteral("上書き保存"), ID_FILE_SAVE);
  bar->addSeparator();
  // Cut, Copy, Paste and Print have no handler.
  add(QStyle::SP_DialogDiscardButton, QStringLiteral("切り取り"), 0);
  add(QStyle::SP_FileDialogContentsView, QStringLiteral("コピー"), 0);
  add(QStyle::SP_FileDialogDetailedView, QStringLiteral("貼り付け"), 0);
  bar->addSeparator();
  add(QStyle::SP_ComputerIcon, QStringLiteral("印刷"), 0);
  add(QStyle::SP_MessageBoxInformation, QStringLiteral("バージョン情報"), ID_APP_ABOUT);
  m_WindowMenu->addAction(bar->toggleViewAction());
}

void MainFrame::BuildPanes() {
  m_ToolPane = new ToolPane(m_Engine, this);
  addDockWidget(Qt::LeftDockWidgetArea, m_ToolPane);
  m_WindowMenu->addAction(m_ToolPane->toggleViewAction());
  // Hidden until the user shows it; a saved layout decides after that.
  m_EffectTreeWnd = new CEffectTreeWnd(m_Engine, this);
  addDockWidget(Qt::RightDockWidgetArea, m_EffectTreeWnd);
  m_EffectTreeWnd->hide();
  m_WindowMenu->addAction(m_EffectTreeWnd->toggleViewAction());
  // The colour windows and the palette dock on the right, hidden at first.
  m_HSVCircleWnd = new CHSVCircleWnd(m_Engine, this);
  m_RGBSliderWnd = new CRGBSliderWnd(m_Engine, this);
  m_PaletteWnd = new CPaletteWnd(m_Engine, this);
  for (QDockWidget* pane : {static_cast<QDockWidget*>(m_HSVCircleWnd), static_cast<QDockWidget*>(m_RGBSliderWnd),
                            static_cast<QDockWidget*>(m_PaletteWnd)}) {
    addDockWidget(Qt::RightDockWidgetArea, pane);
    pane->hide();
    m_WindowMenu->addAction(pane->toggleViewAction());
  }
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
    default: break;
  }
}

void MainFrame::OnFileNew() {
  NewFileDialog dlg(m_Engine, m_Engine->GetStartDirectory() + "/size_template.ini", this);
  if (dlg.exec() != QDialog::Accepted || !dlg.GetCreatedFile()) return;
  AddDocument(dlg.GetCreatedFile(), "");
}

void MainFrame::OnFileOpen() {
  std::string path;
  if (RunOpenFileDialog(this, path)) OpenDocumentFile(path);
}

void MainFrame::OnLoadBrush() {
  KeyHookPause pause;
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    "Adobe PhotoShop Brush (.abr) (*.abr)");
  if (!path.isEmpty()) m_Engine->LoadBrush(path.toUtf8().constData());
}

void MainFrame::OnAbout() {
  QMessageBox::about(this, QStringLiteral("バージョン情報"), QStringLiteral("Pravelo Version 1.0"));
}

ChildFrame* MainFrame::AddDocument(std::shared_ptr<ImgFile> file, const std::string& path) {
  if (!file) return nullptr;
  auto doc = std::make_unique<CanvexUIDoc>(m_Engine, file);
  if (!path.empty()) doc->SetPathName(path);
  auto* child = new ChildFrame(this, std::move(doc));
  m_Mdi->addSubWindow(child);
  child->showMaximized();
  m_Mdi->setActiveSubWindow(child);
  child->GetView()->SetActive(true);
  return child;
}

ChildFrame* MainFrame::OpenDocumentFile(const std::string& path) {
  // The engine reports a file it cannot read.
  std::shared_ptr<ImgFile> file = m_Engine->LoadImgFile(path.c_str());
  return AddDocument(file, path);
}

ChildFrame* MainFrame::ActiveChild() const {
  return qobject_cast<ChildFrame*>(m_Mdi->activeSubWindow());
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
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The engine writes beside the target and replaces it only once written.
  // Its alerts during the save are gathered into the one message below.
  // (An alert of the drawing thread meanwhile lands there too, and may still
  // run after the hook is put back: hence the lock and the shared list.)
  struct Gathered {
    std::mutex mutex;
    QStringList texts;
  };
  auto gathered = std::make_shared<Gathered>();
  platform::AlertHook previous = platform::SetAlertHook([gathered](const std::string& text) {
    std::lock_guard<std::mutex> g(gathered->mutex);
    gathered->texts << QString::fromStdString(text);
  });
  const bool ok = m_Engine->SaveAsImgFile(path.c_str(), doc->GetImgFile());
  platform::SetAlertHook(std::move(previous));
  QApplication::restoreOverrideCursor();
  if (!ok) {
    QStringList engine_texts;
    {
      std::lock_guard<std::mutex> g(gathered->mutex);
      engine_texts = gathered->texts;
    }
    // The document stays modified under its old name.
    QString text = QStringLiteral("%1 を保存できませんでした。\n%2")
                       .arg(QString::fromStdString(path), SaveFailureReason(path));
    if (!engine_texts.isEmpty()) text += "\n\n" + engine_texts.join('\n');
    m_ReportSaveFailure(text);
    return false;
  }
  doc->SetPathName(path);
  doc->SetModifiedFlag(false);
  child->UpdateTitle();
  return true;
}

bool MainFrame::SaveModified(ChildFrame* child) {
  if (!child->GetDocument()->IsModified()) return true;
  const int answer = m_AskSaveChanges(QString::fromStdString(child->GetDocument()->GetTitle()));
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Save) return SaveDocument(child, false);
  return true;
}

void MainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
    if (auto* c = qobject_cast<ChildFrame*>(w); c && c != window) c->GetView()->SetActive(false);
  }
  auto* child = qobject_cast<ChildFrame*>(window);
  if (child) child->GetView()->SetActive(true);
  // With a document window active the scanner item runs the engine command.
  if (m_ScanAction) {
    const int id = child ? m_Engine->GetCommandID("LoadFromTWAIN") : ID_SCAN_IMAGE;
    m_ScanAction->disconnect();
    connect(m_ScanAction, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
}

void MainFrame::closeEvent(QCloseEvent* event) {
  m_Mdi->closeAllSubWindows();
  if (!m_Mdi->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  SaveLayout();
  QMainWindow::closeEvent(event);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
}

void MainFrame::SaveLayout() {
  QSettings s("canvexui", "pravelo");
  s.setValue("MainFrame/geometry", saveGeometry());
  s.setValue("MainFrame/state", saveState());
}

void MainFrame::RestoreLayout() {
  QSettings s("canvexui", "pravelo");
  restoreGeometry(s.value("MainFrame/geometry").toByteArray());
  restoreState(s.value("MainFrame/state").toByteArray());
}
