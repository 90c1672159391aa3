/*
 * Keeps the commands in one list in the order added, searched from the front, with each key held
 * once.
 */
#include "CommandCatalog.h"

void CommandCatalog::Add(const QString& key, const QString& category, QAction* action) {
  if (Find(key) == nullptr) m_Entries.push_back({key, category, action});
}

QAction* CommandCatalog::Find(const QString& key) const {
  for (const CommandEntry& e : m_Entries) {
    if (e.key == key) return e.action;
  }
  return nullptr;
}

QString CommandCatalog::KeyOf(const QAction* action) const {
  // An action listed under two keys answers with the one added first.
  for (const CommandEntry& e : m_Entries) {
    if (e.action == action) return e.key;
  }
  return QString();
}

QStringList CommandCatalog::Categories() const {
  QStringList out;
  for (const CommandEntry& e : m_Entries) {
    // Entries in File, Edit, File give File, Edit.
    if (!out.contains(e.category)) out << e.category;
  }
  return out;
}
