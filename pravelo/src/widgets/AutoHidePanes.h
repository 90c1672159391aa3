#pragma once
// Auto-hiding panes of a main window. Every managed pane gets a caption
// strip with a pin (PaneTitleBar). Unpinned, a docked pane leaves its dock
// area and shows as a tab on a strip along that edge of the window; resting
// the pointer on the tab (or clicking it) slides the pane out over the
// window, and it slides back in once the pointer has left it and the tab for
// a moment, or a click lands elsewhere. Its pin docks it again.
//
// The pane's content widget moves into the slid-out frame while it is out
// and back into the pane after; the pane (a QDockWidget) stays hidden in its
// dock area meanwhile, so the window's saved layout keeps its place. Which
// panes are auto-hidden is kept by SaveState/RestoreState (object names).
// Showing an auto-hidden pane by other means docks it again.
//
// GUI thread only. Panes, tabs, strips and the slid-out frame belong to the
// main window's widget tree; this object only arranges them.

#include <map>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class QAbstractButton;
class QDockWidget;
class QFrame;
class QMainWindow;
class QToolBar;
class QVBoxLayout;
class PaneTitleBar;

class AutoHidePanes : public QObject {
  Q_OBJECT
 public:
  explicit AutoHidePanes(QMainWindow* window);
  ~AutoHidePanes() override;

  // Gives the pane its caption strip; from then on it may auto-hide.
  void Manage(QDockWidget* pane);
  // Unpins (on) or pins (off) a docked pane; a floating pane stays as it is.
  void SetAutoHide(QDockWidget* pane, bool on);
  bool IsAutoHidden(const QDockWidget* pane) const;
  // Slides an auto-hidden pane out over the window (the one out before goes
  // back in), or the pane that is out back in.
  void SlideOut(QDockWidget* pane);
  void SlideIn();
  QDockWidget* SlidOut() const { return m_Out; }
  // The tab on the window's edge of an auto-hidden pane, null otherwise.
  QAbstractButton* TabOf(const QDockWidget* pane) const;
  // The frame a pane slides out in (hidden while none is out).
  QFrame* SlideFrame() const { return m_Frame; }
  PaneTitleBar* TitleBarOf(const QDockWidget* pane) const;

  // The object names of the auto-hidden panes, and setting them again.
  QStringList SaveState() const;
  // How wide (left, right) or high (top, bottom) each auto-hidden pane
  // slides out, by object name: a pane hidden from the start has no size of
  // its own to take that from.
  QVariantMap SaveExtents() const;
  void RestoreState(const QStringList& names, const QVariantMap& extents = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Hidden {
    int area = 0;   // Qt::DockWidgetArea it hides at
    int extent = 0; // width (left, right) or height (top, bottom) when slid out
    QAbstractButton* tab = nullptr;
  };

  QToolBar* StripFor(int area);
  void HideStripIfEmpty(int area);
  void PlaceFrame();
  void SlideInLater();
  bool PointerNearOut() const;

  QMainWindow* m_Window;  // borrowed, outlives this object
  std::map<const QDockWidget*, Hidden> m_Hidden;
  std::map<int, QToolBar*> m_Strips;
  QFrame* m_Frame = nullptr;            // child of the window
  PaneTitleBar* m_FrameTitle = nullptr; // child of m_Frame
  QVBoxLayout* m_FrameLayout = nullptr;
  QPointer<QDockWidget> m_Out;          // the pane that is slid out
  QPointer<QWidget> m_OutContent;       // its content, in m_Frame while out
  QTimer m_SlideInTimer;
  bool m_Changing = false;              // our own show/hide of panes
};
