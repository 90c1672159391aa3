#pragma once
// The main window: menu bar, the standard toolbar, status bar, the tabbed
// document area and the dockable panes. Every menu and toolbar command goes
// to the engine first (Canvex::RunCommandAsync); what the engine does not
// take, the frame handles itself. The window layout is kept in QSettings.
//
// GUI thread only. The engine is borrowed and outlives the frame.

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class Canvex;
class ChildFrame;
class ImgFile;
class ToolPane;
class CEffectTreeWnd;
class CHSVCircleWnd;
class CRGBSliderWnd;
class CPaletteWnd;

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
  ID_WINDOW_PANES = 59392,
};

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFrame(Canvex* engine);
  ~MainFrame() override;

  // The command router: the engine first, then the frame's own commands.
  void OnCommand(int id);

  // Opens a document window for a document the engine already holds.
  ChildFrame* AddDocument(std::shared_ptr<ImgFile> file, const std::string& path);
  ChildFrame* OpenDocumentFile(const std::string& path);
  ChildFrame* ActiveChild() const;
  // Saves the document; an empty path (or save-as) asks for one. False when
  // nothing was written; the document then stays modified.
  bool SaveDocument(ChildFrame* child, bool save_as);
  // Writes the document under `path` through the engine.
  bool SaveDocumentAs(ChildFrame* child, const std::string& path);
  // Asks whether to save a modified document; false when the user cancels.
  bool SaveModified(ChildFrame* child);
  QMdiArea* MdiArea() const { return m_Mdi; }
  ToolPane* GetToolPane() const { return m_ToolPane; }
  CEffectTreeWnd* GetEffectTreeWnd() const { return m_EffectTreeWnd; }
  CHSVCircleWnd* GetHSVCircleWnd() const { return m_HSVCircleWnd; }
  CRGBSliderWnd* GetRGBSliderWnd() const { return m_RGBSliderWnd; }
  CPaletteWnd* GetPaletteWnd() const { return m_PaletteWnd; }

  // The question asked before closing a modified document: returns
  // QMessageBox::Save, Discard or Cancel. Tests replace it.
  std::function<int(const QString& title)> m_AskSaveChanges;
  // Tells the user why a document was not saved. Tests replace it.
  std::function<void(const QString& text)> m_ReportSaveFailure;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Files dropped on the window open as documents.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildPanes();
  QAction* AddCommand(QMenu* menu, const QString& text, int id);
  QAction* AddEngineCommand(QMenu* menu, const QString& text, const char* name);
  void OnFileNew();
  void OnFileOpen();
  void OnLoadBrush();
  void OnAbout();
  void OnSubWindowActivated(QMdiSubWindow* window);
  void SaveLayout();
  void RestoreLayout();

  Canvex* m_Engine;  // borrowed
  QMdiArea* m_Mdi;
  QAction* m_ScanAction = nullptr;
  QMenu* m_WindowMenu = nullptr;
  ToolPane* m_ToolPane = nullptr;
  CEffectTreeWnd* m_EffectTreeWnd = nullptr;
  CHSVCircleWnd* m_HSVCircleWnd = nullptr;
  CRGBSliderWnd* m_RGBSliderWnd = nullptr;
  CPaletteWnd* m_PaletteWnd = nullptr;
  bool m_IdleStepPending = false;
};
