#pragma once
// The main window: menu bar, the toolbars (the standard one and the user's
// own, customisable), status bar with the keyboard lock indicators, the
// tabbed document area and the dockable panes, which may auto-hide at the
// window's edges. Every menu and toolbar command goes to the engine first
// (Canvex::RunCommandAsync); what the engine does not take, the frame
// handles itself. The window layout, the toolbars and the auto-hidden panes
// are kept in QSettings.
//
// GUI thread only. The engine is borrowed and outlives the frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class AutoHidePanes;
class BackgroundJob;
class Canvex;
class ChildFrame;
class CommandCatalog;
class ICXCommand;
class ImgFile;
class LockIndicators;
class ToolBarSet;
class ToolPane;
class ToolBarCustomizeDialog;
class CEffectTreeWnd;
class CBrushPopupWnd;
class CBrushSelectWnd;
class CToolEditWnd;
class LoadFromTWAIN;
class CHSVCircleWnd;
class CRGBSliderWnd;
class CPaletteWnd;
class CHistoryWnd;
class CNavigatorWnd;
class CLayerWnd;

// Command ids the frame handles itself.
enum FrameCommand : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_APP_EXIT = 57665,
  ID_APP_ABOUT = 57664,
  ID_LOAD_BRUSH = 1000,
  ID_SETTINGS = 1001,
  ID_SCAN_IMAGE = 1003,
  ID_VIEW_CUSTOMIZE = 126,
  ID_WINDOW_MANAGER = 131,
  ID_WINDOW_PANES = 59392,
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFrame(Canvex* engine);
  ~MainFrame() override;

  // The command router: the engine first, then the frame's own commands.
  void OnCommand(int id);

  // Opens a document window for a document the engine already holds. A new
  // document starts modified; a file just opened does not.
  ChildFrame* AddDocument(std::shared_ptr<ImgFile> file, const std::string& path, bool modified = true);
  // Opens the file in a new document window. The file is read off the GUI
  // thread (see BusyWait.h) and the call returns once its window is there;
  // null when it was refused (after its one alert) or when another open is
  // still reading.
  ChildFrame* OpenDocumentFile(const std::string& path);
  ChildFrame* ActiveChild() const;
  // The window of an open document; null when it has none (closed meanwhile).
  ChildFrame* ChildOf(const std::shared_ptr<ImgFile>& file) const;
  // The window of the open document kept in the file `path` (under another
  // spelling of its name too); null when no open document has that file.
  ChildFrame* ChildWithPath(const std::string& path) const;
  // Opening from the dialog or a drop: a file already open activates its
  // window instead of opening a second copy, whose save would write over
  // the first one's.
  ChildFrame* OpenOrActivate(const std::string& path);
  // Saves the document; an empty path (or save-as) asks for one. False when
  // nothing was written; the document then stays modified.
  bool SaveDocument(ChildFrame* child, bool save_as);
  // Writes the document under `path` through the engine.
  bool SaveDocumentAs(ChildFrame* child, const std::string& path);
  // Asks whether to save a modified document; false when the user cancels.
  bool SaveModified(ChildFrame* child);
  // The window title: the program's, then the active document's name with
  // "*" while it is modified.
  void UpdateFrameTitle();
  QMdiArea* MdiArea() const { return m_Mdi; }
  ToolPane* GetToolPane() const { return m_ToolPane; }
  CEffectTreeWnd* GetEffectTreeWnd() const { return m_EffectTreeWnd; }
  CBrushSelectWnd* GetBrushSelectWnd() const { return m_BrushSelectWnd; }
  CToolEditWnd* GetToolEditWnd() const { return m_ToolEditWnd; }
  // The brush-size popup the engine holds for the brush tool.
  CBrushPopupWnd* GetBrushPopup() const { return m_BrushPopup.get(); }
  // The scanner command this window registers with the engine.
  LoadFromTWAIN* GetScanCommand() const { return m_ScanCommand.get(); }
  CHSVCircleWnd* GetHSVCircleWnd() const { return m_HSVCircleWnd; }
  CRGBSliderWnd* GetRGBSliderWnd() const { return m_RGBSliderWnd; }
  CPaletteWnd* GetPaletteWnd() const { return m_PaletteWnd; }
  CHistoryWnd* GetHistoryWnd() const { return m_HistoryWnd; }
  CNavigatorWnd* GetNavigatorWnd() const { return m_NavigatorWnd; }
  CLayerWnd* GetLayerWnd() const { return m_LayerWnd; }

  // Adds a dockable pane: docked at `area`, shown or hidden at first start
  // (a saved layout decides after that), with a caption strip that can pin
  // it to auto-hide, and listed in the ウィンドウ menu. The pane's object
  // name keeps its place in the saved layout.
  void AddPane(QDockWidget* pane, Qt::DockWidgetArea area, bool visible);
  AutoHidePanes* GetAutoHide() const { return m_AutoHide; }
  ToolBarSet* GetToolBars() const { return m_ToolBars; }
  const CommandCatalog& Commands() const { return *m_Commands; }
  LockIndicators* GetLockIndicators() const { return m_LockIndicators; }
  // The modeless toolbar customisation dialog while it is open.
  ToolBarCustomizeDialog* CustomizeDialog() const;
  // The ウィンドウ menu as it shows: toolbars and panes to show or hide,
  // "カスタマイズ...", the document windows and "ウィンドウ(&W)...".
  QMenu* WindowMenu() const { return m_WindowMenu; }
  void FillWindowMenu();
  // The pane menu (right click on a toolbar or a pane's caption).
  QMenu* createPopupMenu() override;

  // Window layout in QSettings: written at close, read at start.
  void SaveLayout();
  void RestoreLayout();

  // The question asked before closing a modified document: returns
  // QMessageBox::Save, Discard or Cancel. Tests replace it.
  std::function<int(const QString& title)> m_AskSaveChanges;
  // The question asked at quit when several documents are modified: returns
  // QMessageBox::SaveAll, NoToAll (discard all) or Cancel. Tests replace it.
  std::function<int(const QStringList& titles)> m_AskSaveAll;
  // Tells the user why a document was not saved. Tests replace it.
  std::function<void(const QString& text)> m_ReportSaveFailure;
  // Called on the reading thread before a file opened here is read. Tests
  // hold the read there.
  std::function<void()> m_BeforeReading;

  // The layout file when the window layout could not be saved at the last
  // close; empty when it was.
  const std::string& UnsavedLayout() const { return m_UnsavedLayout; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Files dropped on the window open as documents.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildPanes();
  // Records what is typed in the panes and not yet entered (the layers
  // pane's opacity number and a layer name in its rename box).
  void CommitPendingPaneEdits();
  // The same, and the document's modified mark brought up to date with the
  // steps they recorded: before a save or the question whether to save.
  void RecordPendingWork(ChildFrame* child);
  // Save as answered to the close or quit question: a document whose own
  // file would hold only its composed picture goes through the save dialog,
  // as an untitled one does, proposed under its name in the native layered
  // format. False when nothing was written (cancelled or failed).
  bool SaveBeforeClosing(ChildFrame* child);
  // A menu command under its catalog key (a null menu: a command only the
  // toolbars show).
  QAction* AddCommand(QMenu* menu, const QString& text, int id, const QString& category = QString());
  QAction* AddEngineCommand(QMenu* menu, const QString& text, const char* name);
  void OnFileNew();
  void OnFileOpen();
  void OnLoadBrush();
  void OnAbout();
  void OnSubWindowActivated(QMdiSubWindow* window);
  void BuildStatusBar();
  void AddPaneToggles(QMenu* menu);
  void ShowCustomizeDialog();
  void ShowWindowList();

  Canvex* m_Engine;  // borrowed
  // Registered before the menus are built: its place in the table shifts
  // the ids of the commands named after it.
  std::unique_ptr<LoadFromTWAIN> m_ScanCommand;
  // Reads the file being opened; busy while it reads.
  std::unique_ptr<BackgroundJob> m_OpenJob;
  QMdiArea* m_Mdi;
  std::unique_ptr<CommandCatalog> m_Commands;
  ToolBarSet* m_ToolBars = nullptr;       // child
  AutoHidePanes* m_AutoHide = nullptr;    // child
  LockIndicators* m_LockIndicators = nullptr;  // in the status bar
  std::vector<QDockWidget*> m_Panes;      // in creation order, children
  QPointer<ToolBarCustomizeDialog> m_Customize;  // the open customisation dialog
  QAction* m_ScanAction = nullptr;
  QMenu* m_WindowMenu = nullptr;
  ToolPane* m_ToolPane = nullptr;
  CEffectTreeWnd* m_EffectTreeWnd = nullptr;
  CBrushSelectWnd* m_BrushSelectWnd = nullptr;
  CToolEditWnd* m_ToolEditWnd = nullptr;
  std::unique_ptr<CBrushPopupWnd> m_BrushPopup;  // a window of its own; the engine borrows it
  CHSVCircleWnd* m_HSVCircleWnd = nullptr;
  CRGBSliderWnd* m_RGBSliderWnd = nullptr;
  CPaletteWnd* m_PaletteWnd = nullptr;
  CHistoryWnd* m_HistoryWnd = nullptr;
  CNavigatorWnd* m_NavigatorWnd = nullptr;
  CLayerWnd* m_LayerWnd = nullptr;
  bool m_IdleStepPending = false;
  // The running command once it has had a step (null before its first).
  ICXCommand* m_SteppedCommand = nullptr;
  bool m_DiscardingAll = false;  // quitting after "discard all": no more questions
  std::string m_UnsavedLayout;
};
