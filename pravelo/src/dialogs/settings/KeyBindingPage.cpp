/*
 * Lists names with their keys and lets the user rebind them through one key edit that is moved
 * over the chosen cell. BeginEdit opens the edit, CanTake accepts or refuses a key, and Commit
 * records the result in m_Pending and in the table's text. The key map itself changes only in
 * Apply, so the checks in CanTake have to weigh the map against the pending changes. m_Own selects
 * which of the two tables, shortcuts or tool shifts, the page edits, and m_EditRow is the row
 * being edited or -1.
 */
#include "dialogs/settings/KeyBindingPage.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "canvex/CXCommandMG.h"
#include "canvex/CXKeyMap.h"
#include "canvex/Canvex.h"
#include "canvex/OutputError.h"
#include "dialogs/settings/KeyCaptureEdit.h"
#include "dialogs/settings/KeyCodeText.h"

namespace {
constexpr int kNameColumn = 0;
constexpr int kKeyColumn = 1;
}  // namespace

// Deleting the root also deletes the list and the key edit inside its viewport. The connections
// use the root as their context, so they end with it and their lambdas cannot run on a destroyed
// page.
KeyBindingPage::~KeyBindingPage() { delete m_Root; }

CXKeyMap& KeyBindingPage::KeyMap() const { return *m_Params.engine->GetKeyMap(); }

// Needs m_Root and m_Params set first. Table row r stands for m_Rows[r] from here on, so the rows
// must keep their order.
void KeyBindingPage::BuildList(QVBoxLayout* layout, CKeyCaptureEdit* edit, const std::vector<Row>& rows) {
  m_Rows = rows;
  m_List = new QTableWidget(static_cast<int>(rows.size()), 2, m_Root);
  m_List->setObjectName("keyList");
  m_List->setHorizontalHeaderLabels({QStringLiteral("コマンド名"), QStringLiteral("キー")});
  m_List->setColumnWidth(kNameColumn, 200);
  m_List->setColumnWidth(kKeyColumn, 100);
  m_List->horizontalHeader()->setStretchLastSection(true);
  m_List->verticalHeader()->hide();
  m_List->setShowGrid(true);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    m_List->setItem(r, kNameColumn, new QTableWidgetItem(rows[r].display));
    const uint32_t key = m_Own == Table::kShortcut ? KeyMap().GetShortCutKey(rows[r].name.c_str())
                                                   : KeyMap().GetToolShiftKey(rows[r].name.c_str());
    m_List->setItem(r, kKeyColumn, new QTableWidgetItem(KeyCodeText(key)));
  }
  layout->addWidget(m_List, 1);

  m_Edit = edit;
  // A child of the viewport shares the coordinates of visualItemRect, which BeginEdit uses to
  // place the edit over the cell.
  m_Edit->setParent(m_List->viewport());
  m_Edit->setObjectName("keyEdit");
  m_Edit->hide();
  m_Edit->m_CanTake = [this](uint32_t code) { return CanTake(code); };
  QObject::connect(m_Edit, &CKeyCaptureEdit::Committed, m_Root, [this] { Commit(); });
  QObject::connect(m_Edit, &CKeyCaptureEdit::Cancelled, m_Root, [this] { CloseEdit(); });
  QObject::connect(m_List, &QTableWidget::cellDoubleClicked, m_Root, [this](int row, int column) {
    if (column == kKeyColumn) BeginEdit(row);
  });
  // Sorting, another row or scrolling leaves the open edit behind.
  QObject::connect(m_List->horizontalHeader(), &QHeaderView::sectionClicked, m_Root, [this] { CloseEdit(); });
  // The handler compares with m_EditRow, so BeginEdit sets that before it moves the current cell;
  // otherwise its own move would count as leaving the row.
  QObject::connect(m_List, &QTableWidget::currentCellChanged, m_Root, [this](int row) {
    if (row != m_EditRow) CloseEdit();
  });
  QObject::connect(m_List->verticalScrollBar(), &QScrollBar::valueChanged, m_Root, [this] { CloseEdit(); });
}

void KeyBindingPage::BeginEdit(int row) {
  if (row < 0 || row >= m_List->rowCount()) return;
  m_EditRow = row;
  m_List->setCurrentCell(row, kKeyColumn);
  m_Edit->Clear();
  m_Edit->setGeometry(m_List->visualItemRect(m_List->item(row, kKeyColumn)));
  m_Edit->show();
  m_Edit->setFocus();
}

void KeyBindingPage::CloseEdit() {
  // The edit is null until BuildList has run. Once it is hidden, further calls return here, so
  // several signals may ask for the same close.
  if (m_Edit == nullptr || m_Edit->isHidden()) return;
  m_Edit->hide();
  m_EditRow = -1;
  m_List->setFocus();
}

bool KeyBindingPage::Bound(Table table, uint32_t code, std::string* name) const {
  return table == Table::kShortcut ? KeyMap().GetShortCutCmd(code, *name) : KeyMap().GetToolShiftName(code, *name);
}

// Commit keeps at most one entry for a name, so the first match is the only one. The pointer holds
// until m_Pending next changes.
const PendingKeyChange* KeyBindingPage::PendingOf(const std::string& name) const {
  for (const PendingKeyChange& p : m_Pending) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Callers pass a 256-byte buffer. It is emptied first, and a name found with an empty display text
// counts as not found.
bool KeyBindingPage::DisplayName(Table table, const std::string& name, char* display) const {
  display[0] = '\0';
  const bool found = table == Table::kShortcut ? CXCommandMG::GetDisplayName(name.c_str(), display)
                                               : m_Params.engine->GetToolDisplayName(name.c_str(), display);
  return found && display[0] != '\0';
}

void KeyBindingPage::Alert(Table table, const std::string& name) const {
  char display[256];
  DisplayName(table, name, display);
  const char* format =
      table == Table::kShortcut ? "ショートカット %1 と重複しています。" : "ツールシフト %1 と重複しています。";
  OutputError::Alert(QString::fromUtf8(format).arg(QString::fromUtf8(display)).toUtf8().constData());
}

// Checks the pending binds, then this page's table in the map, then the other table. Say X holds
// key 1 and Y wants it: refused while X is unchanged, but allowed once X has a pending move to key
// 2, since Apply will free key 1. If X then asks for key 1 again, Y's pending bind refuses it.
bool KeyBindingPage::CanTake(uint32_t code) {
  if (m_EditRow < 0) return false;
  const std::string& own = m_Rows[m_EditRow].name;
  for (const PendingKeyChange& p : m_Pending) {
    if (p.name != own && p.action == PendingKeyChange::kBind && p.key == static_cast<int>(code)) {
      Alert(m_Own, p.name);
      return false;
    }
  }
  // A binding of the key map counts until this page changes its name. One
  // held by a command or tool that is not installed (no one can see or use
  // it) does not: Apply frees the key.
  std::string holder;
  char display[256];
  if (Bound(m_Own, code, &holder) && holder != own && PendingOf(holder) == nullptr &&
      DisplayName(m_Own, holder, display)) {
    Alert(m_Own, holder);
    return false;
  }
  const Table other = m_Own == Table::kShortcut ? Table::kToolShift : Table::kShortcut;
  // No pending change is consulted here, because m_Pending holds changes to this page's own table
  // only.
  if (Bound(other, code, &holder) && DisplayName(other, holder, display)) {
    Alert(other, holder);
    return false;
  }
  return true;
}

void KeyBindingPage::Commit() {
  if (m_EditRow < 0) return;
  const int key = m_Edit->CapturedKey();
  // Committing with no key captured records a removal, which also blanks the cell below.
  PendingKeyChange change{key, m_Rows[m_EditRow].name,
                          key != CKeyCaptureEdit::kNoKey ? PendingKeyChange::kBind : PendingKeyChange::kRemove};
  bool replaced = false;
  // A second edit of the same name overwrites its entry, so only the last choice reaches Apply.
  for (PendingKeyChange& p : m_Pending) {
    if (p.name == change.name) {
      p = change;
      replaced = true;
    }
  }
  if (!replaced) m_Pending.push_back(change);
  m_List->item(m_EditRow, kKeyColumn)->setText(change.action == PendingKeyChange::kBind ? m_Edit->text() : QString());
  CloseEdit();
}

bool KeyBindingPage::Message(Command command) {
  // Cancel passes through without committing, so what the edit holds is dropped with the page.
  if (command == kCancel || m_Edit == nullptr || m_Edit->isHidden()) return false;
  Commit();
  // 適用 goes on to apply what the edit showed; OK only commits it.
  return command == kOK;
}

// Works in two passes, first unbinding, then binding. m_Pending is not cleared, so a later Apply
// replays the same changes and CanTake goes on counting them.
void KeyBindingPage::Apply() {
  CXKeyMap& map = KeyMap();
  const bool shortcut = m_Own == Table::kShortcut;
  // Every changed name lets go of its keys first, so a key one name gives up
  // is free for another whatever the order of the changes.
  for (const PendingKeyChange& p : m_Pending) {
    const char* name = p.name.c_str();
    // Repeats until the lookup finds no key, so a name bound to several keys loses them all, not
    // just the one shown in the list.
    while ((shortcut ? map.GetShortCutKey(name) : map.GetToolShiftKey(name)) != CX_KEY_NONE) {
      if (shortcut) {
        map.DeleteShortCut(name);
      } else {
        map.DeleteToolShift(name);
      }
    }
  }
  for (const PendingKeyChange& p : m_Pending) {
    // A removal was completed by the first pass.
    if (p.action != PendingKeyChange::kBind) continue;
    const uint32_t key = static_cast<uint32_t>(p.key);
    // The key is this name's alone: a binding left by a command or tool that
    // is not installed goes (the key edit refused every other holder).
    map.DeleteShortCut(key);
    // The key is freed in both tables, whichever one this page edits, so it ends up serving either
    // a shortcut or a tool shift.
    map.DeleteToolShift(key);
    if (shortcut) {
      map.AddShortCut(key, p.name.c_str());
    } else {
      map.AddToolShift(key, p.name.c_str());
    }
  }
}
