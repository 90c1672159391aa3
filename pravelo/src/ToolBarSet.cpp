#include "ToolBarSet.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "CommandCatalog.h"

namespace {

constexpr const char* kSourceFormat = "application/x-pravelo-command-source";
constexpr const char* kCustomizeName = "customize";

QString UserToolBarName(int n) { return QStringLiteral("UserToolBar%1").arg(n); }

bool IsUserToolBarName(const QString& name) {
  static const QRegularExpression kPattern(QStringLiteral("^UserToolBar[1-9][0-9]{0,8}$"));
  return kPattern.match(name).hasMatch();
}

}  // namespace

ToolBarSet::ToolBarSet(QMainWindow* window, const CommandCatalog* commands, std::function<void()> customize)
    : QObject(window), m_Window(window), m_Commands(commands), m_Customize(std::move(customize)) {}

void ToolBarSet::Prepare(QToolBar* bar) {
  // The customise button closes every toolbar.
  auto* button = new QToolButton(bar);
  button->setObjectName("CustomizeButton");
  button->setArrowType(Qt::DownArrow);
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setStyleSheet("QToolButton::menu-indicator { image: none; }");  // the arrow says it already
  button->setToolTip(QStringLiteral("ツールバー オプション"));
  auto* menu = new QMenu(button);
  menu->addAction(QStringLiteral("カスタマイズ..."), this, [this] { m_Customize(); });
  button->setMenu(menu);
  QAction* a = bar->addWidget(button);
  a->setObjectName(kCustomizeName);
  Watch(bar);
}

void ToolBarSet::Watch(QToolBar* bar) {
  bar->setAcceptDrops(true);
  bar->installEventFilter(this);
}

QAction* ToolBarSet::CustomizeAction(const QToolBar* bar) const {
  for (QAction* a : bar->actions()) {
    if (a->objectName() == kCustomizeName) return a;
  }
  return nullptr;
}

QToolBar* ToolBarSet::AddStandard(const QString& title, const QStringList& defaults) {
  m_Standard = m_Window->addToolBar(title);
  m_Standard->setObjectName("StandardToolBar");
  m_StandardDefaults = defaults;
  Prepare(m_Standard);
  SetItems(m_Standard, defaults);
  return m_Standard;
}

QToolBar* ToolBarSet::AddUserToolBar(const QString& title) {
  if (static_cast<int>(m_User.size()) >= kMaxUserToolBars) return nullptr;
  // The lowest free number keeps the names stable for the saved layout.
  int n = 1;
  while (UserNameInUse(UserToolBarName(n))) ++n;
  auto* bar = new QToolBar(title, m_Window);
  bar->setObjectName(UserToolBarName(n));
  m_Window->addToolBar(Qt::TopToolBarArea, bar);
  Prepare(bar);
  m_User.push_back(bar);
  emit changed();
  return bar;
}

void ToolBarSet::RemoveUserToolBar(QToolBar* bar) {
  const auto it = std::find(m_User.begin(), m_User.end(), bar);
  if (it == m_User.end()) return;
  m_User.erase(it);
  m_Window->removeToolBar(bar);
  bar->deleteLater();
  emit changed();
}

bool ToolBarSet::UserNameInUse(const QString& name) const {
  return std::any_of(m_User.begin(), m_User.end(), [&](QToolBar* b) { return b->objectName() == name; });
}

bool ToolBarSet::IsUserToolBar(const QToolBar* bar) const {
  return std::find(m_User.begin(), m_User.end(), bar) != m_User.end();
}

std::vector<QToolBar*> ToolBarSet::ToolBars() const {
  std::vector<QToolBar*> all;
  if (m_Standard) all.push_back(m_Standard);
  all.insert(all.end(), m_User.begin(), m_User.end());
  return all;
}

QStringList ToolBarSet::Items(const QToolBar* bar) const {
  QStringList items;
  for (QAction* a : bar->actions()) {
    if (a->objectName() == kCustomizeName) continue;
    if (a->isSeparator()) {
      items << kSeparator;
    } else if (const QString key = m_Commands->KeyOf(a); !key.isEmpty()) {
      items << key;
    }
  }
  return items;
}

void ToolBarSet::SetItems(QToolBar* bar, const QStringList& items) {
  QAction* customize = CustomizeAction(bar);
  for (QAction* a : bar->actions()) {
    if (a == customize) continue;
    bar->removeAction(a);
    if (a->isSeparator()) delete a;  // the toolbar's own
  }
  for (const QString& item : items) {
    if (item == kSeparator) {
      bar->insertSeparator(customize);
    } else if (QAction* a = m_Commands->Find(item)) {
      bar->insertAction(customize, a);
      if (QWidget* w = bar->widgetForAction(a)) w->installEventFilter(this);
    }
  }
  emit changed();
}

void ToolBarSet::InsertItem(QToolBar* bar, int index, const QString& item) {
  QStringList items = Items(bar);
  // A command shows once per toolbar: inserting it again moves it.
  if (item != kSeparator) {
    const int old = items.indexOf(item);
    if (old >= 0) {
      items.removeAt(old);
      if (old < index) --index;
    }
  }
  items.insert(std::clamp(index, 0, static_cast<int>(items.size())), item);
  SetItems(bar, items);
}

void ToolBarSet::RemoveItem(QToolBar* bar, int index) {
  QStringList items = Items(bar);
  if (index < 0 || index >= items.size()) return;
  items.removeAt(index);
  SetItems(bar, items);
}

void ToolBarSet::Reset(QToolBar* bar) { SetItems(bar, bar == m_Standard ? m_StandardDefaults : QStringList()); }

void ToolBarSet::Save(QSettings& settings) const {
  settings.beginGroup("ToolBars");
  settings.remove("");
  QStringList users;
  for (QToolBar* bar : m_User) users << bar->objectName() + '\t' + bar->windowTitle();
  settings.setValue("users", users);
  for (QToolBar* bar : ToolBars()) {
    // A separator first keeps an empty list from reading back as "no value".
    settings.setValue(bar->objectName() + "/items", QStringList({kSeparator}) + Items(bar));
  }
  settings.endGroup();
}

void ToolBarSet::Restore(QSettings& settings) {
  settings.beginGroup("ToolBars");
  const QStringList entries = settings.value("users").toStringList();
  // A layout from elsewhere may give a name twice, or one no toolbar of the
  // user's has (the standard toolbar's): two toolbars would then share one
  // set of buttons and one place. Such a toolbar gets a free name instead.
  QStringList names;
  for (const QString& entry : entries) {
    const QString name = entry.section('\t', 0, 0);
    names << (IsUserToolBarName(name) && !names.contains(name) ? name : QString());
  }
  for (int i = 0; i < entries.size(); ++i) {
    QToolBar* bar = AddUserToolBar(entries[i].section('\t', 1));
    if (bar == nullptr) break;
    QString name = names[i];
    for (int n = 1; name.isEmpty(); ++n) {
      // Not one a toolbar later in the file keeps.
      const QString free = UserToolBarName(n);
      if (!names.contains(free) && !UserNameInUse(free)) name = free;
    }
    bar->setObjectName(name);
  }
  for (QToolBar* bar : ToolBars()) {
    const QStringList items = settings.value(bar->objectName() + "/items").toStringList();
    if (!items.isEmpty()) SetItems(bar, items.mid(1));
  }
  settings.endGroup();
}

bool ToolBarSet::StartDrag(QToolBar* bar, QWidget* button) {
  const QStringList items = Items(bar);
  int index = -1;
  QString key;
  int i = 0;
  for (QAction* a : bar->actions()) {
    if (a->objectName() == kCustomizeName) continue;
    if (!a->isSeparator() && m_Commands->KeyOf(a).isEmpty()) continue;
    if (bar->widgetForAction(a) == button && !a->isSeparator()) {
      index = i;
      key = items[i];
    }
    ++i;
  }
  if (index < 0) return false;
  auto* mime = new QMimeData;
  mime->setData(kDragFormat, key.toUtf8());
  mime->setData(kSourceFormat, (bar->objectName() + '\t' + QString::number(index)).toUtf8());
  // Owned by the window, not the button: a drop on a toolbar rebuilds its
  // buttons while the drag still runs, and the dragged one goes with them.
  // Qt deletes the drag once it is over.
  auto* drag = new QDrag(m_Window);
  drag->setMimeData(mime);
  drag->setPixmap(button->grab());
  // Dropped on no toolbar: the button is taken off. A drop on a toolbar has
  // moved it already and answers with a copy.
  const Qt::DropAction done = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  if (done == Qt::IgnoreAction) RemoveItem(bar, index);
  return true;
}

bool ToolBarSet::Drop(QToolBar* bar, QDropEvent* event) {
  const QString key = QString::fromUtf8(event->mimeData()->data(kDragFormat));
  if (key.isEmpty()) return false;
  // Before the button under the drop point, or at the end.
  int index = Items(bar).size();
  if (QAction* at = bar->actionAt(event->position().toPoint()); at && at->objectName() != kCustomizeName) {
    int i = 0;
    for (QAction* a : bar->actions()) {
      if (a == at) index = i;
      if (a->isSeparator() || !m_Commands->KeyOf(a).isEmpty()) ++i;
    }
  }
  const QString source = QString::fromUtf8(event->mimeData()->data(kSourceFormat));
  if (!source.isEmpty()) {
    // A move: the button leaves its old place first.
    QToolBar* from = m_Window->findChild<QToolBar*>(source.section('\t', 0, 0));
    const int from_index = source.section('\t', 1).toInt();
    if (from != nullptr) {
      if (from == bar && from_index < index) --index;
      RemoveItem(from, from_index);
    }
  }
  InsertItem(bar, index, key);
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

bool ToolBarSet::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      auto* button = qobject_cast<QWidget*>(watched);
      auto* bar = button ? qobject_cast<QToolBar*>(button->parentWidget()) : nullptr;
      // Alt and drag: the quick customisation; the command does not run.
      if (bar && me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
        return StartDrag(bar, button);
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* de = static_cast<QDragMoveEvent*>(event);
      if (qobject_cast<QToolBar*>(watched) && de->mimeData()->hasFormat(kDragFormat)) {
        de->setDropAction(Qt::CopyAction);
        de->accept();
        return true;
      }
      break;
    }
    case QEvent::Drop:
      if (auto* bar = qobject_cast<QToolBar*>(watched)) return Drop(bar, static_cast<QDropEvent*>(event));
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
