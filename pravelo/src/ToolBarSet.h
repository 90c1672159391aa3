#pragma once
// The main window's toolbars as the user arranges them: the standard
// toolbar ("標準") and up to ten toolbars of the user's own, each a list of
// commands (CommandCatalog keys) and separators ("-"). Every toolbar ends
// with its customise button, whose menu opens the customisation dialog.
//
// Quick customisation: with Alt held, a toolbar button can be dragged to
// another place on its toolbar or onto another toolbar, or off every
// toolbar to remove it; commands dragged from the customisation dialog drop
// the same way.
//
// The arrangement is kept in QSettings (group "ToolBars") and put back
// before the window's layout is restored, so the layout finds every toolbar
// by its object name ("StandardToolBar", "UserToolBar1" ... "UserToolBar10").
//
// GUI thread only. The toolbars belong to the main window; the catalog is
// borrowed and outlives this object.

#include <functional>
#include <vector>

#include <QObject>
#include <QStringList>

class CommandCatalog;
class QAction;
class QMainWindow;
class QSettings;
class QToolBar;

class ToolBarSet : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxUserToolBars = 10;
  static constexpr const char* kSeparator = "-";
  static constexpr const char* kDragFormat = "application/x-pravelo-command";

  // `customize` runs the customisation command (the customise buttons).
  ToolBarSet(QMainWindow* window, const CommandCatalog* commands, std::function<void()> customize);

  // The standard toolbar with its default items.
  QToolBar* AddStandard(const QString& title, const QStringList& defaults);
  // A new toolbar of the user's own, empty; null when ten exist already.
  QToolBar* AddUserToolBar(const QString& title);
  void RemoveUserToolBar(QToolBar* bar);
  bool IsUserToolBar(const QToolBar* bar) const;
  QToolBar* Standard() const { return m_Standard; }
  std::vector<QToolBar*> ToolBars() const;

  // The items of a toolbar (keys and separators), and changing them.
  QStringList Items(const QToolBar* bar) const;
  void SetItems(QToolBar* bar, const QStringList& items);
  void InsertItem(QToolBar* bar, int index, const QString& item);
  void RemoveItem(QToolBar* bar, int index);
  // The standard toolbar gets its defaults back, a user's toolbar is emptied.
  void Reset(QToolBar* bar);

  void Save(QSettings& settings) const;
  void Restore(QSettings& settings);

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Prepare(QToolBar* bar);
  void Watch(QToolBar* bar);
  QAction* CustomizeAction(const QToolBar* bar) const;
  bool UserNameInUse(const QString& name) const;
  bool StartDrag(QToolBar* bar, QWidget* button);
  bool Drop(QToolBar* bar, class QDropEvent* event);

  QMainWindow* m_Window;            // borrowed
  const CommandCatalog* m_Commands;  // borrowed
  std::function<void()> m_Customize;
  QToolBar* m_Standard = nullptr;
  QStringList m_StandardDefaults;
  std::vector<QToolBar*> m_User;    // children of the window
};
