#pragma once
// Every command the menus and toolbars offer, under a key that stays the
// same from one run to the next ("id:57600" for the frame's own commands,
// "engine:Sidewend" for the engine's, whose ids follow the installed
// plug-ins), with the menu it belongs to and the action that runs it. The
// toolbars and their customisation refer to commands by these keys.
//
// GUI thread only. The actions belong to the main window.

#include <vector>

#include <QString>
#include <QStringList>

class QAction;

struct CommandEntry {
  QString key;
  QString category;  // the menu's title
  QAction* action;
};

class CommandCatalog {
 public:
  static QString FrameKey(int id) { return QStringLiteral("id:%1").arg(id); }
  static QString EngineKey(const char* name) { return QStringLiteral("engine:") + QString::fromUtf8(name); }

  // A key already listed keeps its first action.
  void Add(const QString& key, const QString& category, QAction* action);
  QAction* Find(const QString& key) const;
  QString KeyOf(const QAction* action) const;  // "" for an action not listed
  const std::vector<CommandEntry>& Entries() const { return m_Entries; }
  // The categories in the order their first command was added.
  QStringList Categories() const;

 private:
  std::vector<CommandEntry> m_Entries;
};
