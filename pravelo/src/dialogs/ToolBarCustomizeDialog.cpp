/*
 * Edits the toolbars through ToolBarSet and shows what the set then holds. The buttons read the
 * current rows, call the set, and its changed signal refills the toolbar list, the target box and
 * the item list. Rows stand for toolbars by position: the list and the target box are filled in
 * the order of ToolBars(), and SelectedToolBar and TargetToolBar index it again. m_Filling marks
 * check marks set by the code, so that they are not taken for clicks by the user. Commands are
 * passed on by their key, not by the text shown.
 */
#include "dialogs/ToolBarCustomizeDialog.h"

#include <utility>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "AppEngine.h"
#include "CommandCatalog.h"
#include "ToolBarSet.h"

namespace {

constexpr int kKeyRole = Qt::UserRole;

// Commands drag out of the list onto a toolbar.
class DraggableCommandList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  QStringList mimeTypes() const override { return {ToolBarSet::kDragFormat}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    // Without mime data the view starts no drag.
    if (items.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // One command per drag: the key of the first item, as UTF-8, under the format the toolbars
    // share.
    mime->setData(ToolBarSet::kDragFormat, items.front()->data(kKeyRole).toString().toUtf8());
    return mime;
  }
};

// Drops the mnemonic marks of menu texts, so "&Open" is listed as "Open".
QString CommandText(const QAction* a) {
  QString text = a->text();
  return text.remove('&');
}

}  // namespace

ToolBarCustomizeDialog::ToolBarCustomizeDialog(ToolBarSet* toolbars, const CommandCatalog* commands,
                                               QWidget* parent)
    : QDialog(parent), m_Set(toolbars), m_Commands(commands) {
  setObjectName("ToolBarCustomizeDialog");
  setWindowTitle(QStringLiteral("カスタマイズ"));
  m_AskName = [this](const QString& title, const QString& suggestion) {
    KeyHookPause pause;  // the name is typed, not a shortcut
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, title, QStringLiteral("ツールバー名:"), QLineEdit::Normal, suggestion, &ok);
    // Cancel and a name of nothing but spaces both give an empty string, which NewToolBar and
    // RenameToolBar take as "do nothing".
    return ok ? name.trimmed() : QString();
  };

  m_Tabs = new QTabWidget(this);

  // Toolbars.
  auto* bars_page = new QWidget(m_Tabs);
  m_ToolBars = new QListWidget(bars_page);
  m_ToolBars->setObjectName("toolbars");
  auto* bars_buttons = new QVBoxLayout;
  const std::pair<const char*, QString> bar_buttons[] = {{"new", QStringLiteral("新規作成...")},
                                                         {"rename", QStringLiteral("名前の変更...")},
                                                         {"delete", QStringLiteral("削除")},
                                                         {"reset", QStringLiteral("リセット")}};
  for (const auto& [name, text] : bar_buttons) {
    auto* b = new QPushButton(text, bars_page);
    // Button() finds the buttons by these object names, so each has to be unique within the
    // dialog, across both pages.
    b->setObjectName(name);
    bars_buttons->addWidget(b);
  }
  bars_buttons->addStretch();
  auto* bars_layout = new QHBoxLayout(bars_page);
  auto* bars_left = new QVBoxLayout;
  bars_left->addWidget(new QLabel(QStringLiteral("ツールバー:"), bars_page));
  bars_left->addWidget(m_ToolBars);
  bars_layout->addLayout(bars_left, 1);
  bars_layout->addLayout(bars_buttons);
  m_Tabs->addTab(bars_page, QStringLiteral("ツールバー"));

  // Commands.
  auto* cmd_page = new QWidget(m_Tabs);
  m_Categories = new QListWidget(cmd_page);
  m_Categories->setObjectName("categories");
  m_CommandList = new DraggableCommandList(cmd_page);
  m_CommandList->setObjectName("commands");
  m_CommandList->setDragEnabled(true);
  // Commands can be dragged out, but nothing can be dropped on this list.
  m_CommandList->setDragDropMode(QAbstractItemView::DragOnly);
  m_Target = new QComboBox(cmd_page);
  m_Target->setObjectName("target");
  m_Items = new QListWidget(cmd_page);
  m_Items->setObjectName("items");
  auto* grid = new QGridLayout(cmd_page);
  grid->addWidget(new QLabel(QStringLiteral("分類:"), cmd_page), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("コマンド:"), cmd_page), 0, 1);
  grid->addWidget(m_Categories, 1, 0);
  grid->addWidget(m_CommandList, 1, 1);
  auto* target_row = new QHBoxLayout;
  target_row->addWidget(new QLabel(QStringLiteral("ツールバー:"), cmd_page));
  target_row->addWidget(m_Target, 1);
  grid->addLayout(target_row, 2, 0, 1, 2);
  grid->addWidget(m_Items, 3, 0);
  auto* item_buttons = new QVBoxLayout;
  const std::pair<const char*, QString> item_button_texts[] = {{"add", QStringLiteral("追加")},
                                                               {"remove", QStringLiteral("削除")},
                                                               {"up", QStringLiteral("上へ")},
                                                               {"down", QStringLiteral("下へ")},
                                                               {"separator", QStringLiteral("区切りの挿入")}};
  for (const auto& [name, text] : item_button_texts) {
    auto* b = new QPushButton(text, cmd_page);
    b->setObjectName(name);
    item_buttons->addWidget(b);
  }
  item_buttons->addStretch();
  grid->addLayout(item_buttons, 3, 1);
  m_Tabs->addTab(cmd_page, QStringLiteral("コマンド"));

  auto* close = new QDialogButtonBox(this);
  close->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole)->setObjectName("close");
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Tabs);
  layout->addWidget(close);

  connect(m_ToolBars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // Filling the list sets check marks as well; without this test it would show or hide toolbars
    // by itself.
    if (m_Filling) return;
    const auto bars = m_Set->ToolBars();
    const int row = m_ToolBars->row(item);
    // The toolbar answers with visibilityChanged, which runs SyncChecks; that sets m_Filling, so
    // the change does not come back here.
    if (row >= 0 && row < static_cast<int>(bars.size())) bars[row]->setVisible(item->checkState() == Qt::Checked);
  });
  connect(Button("new"), &QPushButton::clicked, this, [this] { NewToolBar(); });
  connect(Button("rename"), &QPushButton::clicked, this, [this] { RenameToolBar(); });
  connect(Button("delete"), &QPushButton::clicked, this, [this] {
    // The button is only switched when the current row changes, so the kind of toolbar is asked
    // again before removing it.
    if (QToolBar* bar = SelectedToolBar(); bar && m_Set->IsUserToolBar(bar)) m_Set->RemoveUserToolBar(bar);
  });
  connect(Button("reset"), &QPushButton::clicked, this, [this] {
    if (QToolBar* bar = SelectedToolBar()) m_Set->Reset(bar);
  });
  // Renaming and deleting are for user toolbars only; the reset button takes whichever toolbar is
  // selected.
  connect(m_ToolBars, &QListWidget::currentRowChanged, this, [this] {
    QToolBar* bar = SelectedToolBar();
    Button("rename")->setEnabled(bar && m_Set->IsUserToolBar(bar));
    Button("delete")->setEnabled(bar && m_Set->IsUserToolBar(bar));
  });
  connect(m_Categories, &QListWidget::currentRowChanged, this, [this] { FillCommands(); });
  connect(m_Target, &QComboBox::currentIndexChanged, this, [this] { FillItems(); });
  connect(Button("add"), &QPushButton::clicked, this, [this] {
    QToolBar* bar = TargetToolBar();
    QListWidgetItem* cmd = m_CommandList->currentItem();
    if (bar == nullptr || cmd == nullptr) return;
    // Goes in after the selected item, or at the end when none is selected: with 5 items, row 1
    // gives 2 and no row gives 5.
    const int at = m_Items->currentRow() >= 0 ? m_Items->currentRow() + 1 : m_Items->count();
    m_Set->InsertItem(bar, at, cmd->data(kKeyRole).toString());
  });
  connect(Button("separator"), &QPushButton::clicked, this, [this] {
    QToolBar* bar = TargetToolBar();
    if (bar == nullptr) return;
    const int at = m_Items->currentRow() >= 0 ? m_Items->currentRow() + 1 : m_Items->count();
    m_Set->InsertItem(bar, at, ToolBarSet::kSeparator);
  });
  connect(Button("remove"), &QPushButton::clicked, this, [this] {
    if (QToolBar* bar = TargetToolBar()) m_Set->RemoveItem(bar, m_Items->currentRow());
  });
  for (const char* name : {"up", "down"}) {
    // The first letter gives the direction: "up" moves by -1, "down" by 1.
    const int step = name[0] == 'u' ? -1 : 1;
    connect(Button(name), &QPushButton::clicked, this, [this, step] {
      QToolBar* bar = TargetToolBar();
      const int row = m_Items->currentRow();
      // Refuses to move past either end: of 3 items, row 2 plus 1 is 3, which is no row.
      if (bar == nullptr || row < 0 || row + step < 0 || row + step >= m_Items->count()) return;
      QStringList items = m_Set->Items(bar);
      items.move(row, row + step);
      m_Set->SetItems(bar, items);
      // FillItems keeps the row number and not the item, so the selection has to follow the moved
      // item here; repeated clicks then carry the same item on.
      m_Items->setCurrentRow(row + step);
    });
  }
  // The toolbars come first, because FillItems reads its toolbar from the target box that
  // FillToolBars rebuilds.
  connect(m_Set, &ToolBarSet::changed, this, [this] {
    FillToolBars();
    FillItems();
  });

  for (const QString& category : m_Commands->Categories()) m_Categories->addItem(category);
  // One row more than there are categories; FillCommands takes that extra index as "no filter".
  m_Categories->addItem(QStringLiteral("すべてのコマンド"));
  // Done after the connections, since it is the row change that fills the command list for the
  // first time.
  m_Categories->setCurrentRow(0);
  FillToolBars();
  // The first fill finds no current row and leaves it so; choosing one here also sets the rename
  // and delete buttons.
  m_ToolBars->setCurrentRow(0);
}

QPushButton* ToolBarCustomizeDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

// Rebuilds the toolbar list and the target box from the set and puts both selections back: the
// list by row number, the target box by toolbar.
void ToolBarCustomizeDialog::FillToolBars() {
  m_Filling = true;
  const int row = m_ToolBars->currentRow();
  // The toolbar itself, not its name: two toolbars may share one.
  QObject* target = m_Target->currentData().value<QObject*>();
  m_ToolBars->clear();
  // Clearing and refilling would otherwise run FillItems on a half-filled box.
  m_Target->blockSignals(true);
  m_Target->clear();
  for (QToolBar* bar : m_Set->ToolBars()) {
    auto* item = new QListWidgetItem(bar->windowTitle(), m_ToolBars);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // isHidden() tells whether the toolbar itself was hidden; isVisible() would also be false
    // while its window is not shown.
    item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
    m_Target->addItem(bar->windowTitle(), QVariant::fromValue<QObject*>(bar));
    // This runs at each refill over toolbars that are already connected; a unique connection keeps
    // SyncChecks from being called several times per change.
    connect(bar, &QToolBar::visibilityChanged, this, &ToolBarCustomizeDialog::SyncChecks, Qt::UniqueConnection);
  }
  // A toolbar that is gone, or an empty box on the first fill, gives -1 and so the first entry.
  m_Target->setCurrentIndex(std::max(0, m_Target->findData(QVariant::fromValue(target))));
  m_Target->blockSignals(false);
  // After the last of 5 rows is deleted, row 4 becomes row 3, so a toolbar stays selected.
  m_ToolBars->setCurrentRow(std::min(row, m_ToolBars->count() - 1));
  // One toolbar is left out of the count, so the button goes off once the set holds
  // kMaxUserToolBars + 1.
  Button("new")->setEnabled(static_cast<int>(m_Set->ToolBars().size()) - 1 < ToolBarSet::kMaxUserToolBars);
  m_Filling = false;
}

// Updates the check marks in place when a toolbar is shown or hidden elsewhere, which leaves the
// rows and the selection as they are.
void ToolBarCustomizeDialog::SyncChecks() {
  const auto bars = m_Set->ToolBars();
  // The old value is put back instead of false, so that a call during a fill does not end the
  // protection early.
  const bool filling = std::exchange(m_Filling, true);
  // Bounded by both counts, because the set may have changed before the list is refilled.
  for (int row = 0; row < m_ToolBars->count() && row < static_cast<int>(bars.size()); ++row) {
    m_ToolBars->item(row)->setCheckState(bars[row]->isHidden() ? Qt::Unchecked : Qt::Checked);
  }
  m_Filling = filling;
}

void ToolBarCustomizeDialog::FillCommands() {
  m_CommandList->clear();
  const int row = m_Categories->currentRow();
  const QStringList categories = m_Commands->Categories();
  for (const CommandEntry& e : m_Commands->Entries()) {
    // With 6 categories, rows 0 to 5 filter and row 6, the added last one, lets each command
    // through.
    if (row < categories.size() && e.category != categories.value(row)) continue;
    auto* item = new QListWidgetItem(e.action->icon(), CommandText(e.action), m_CommandList);
    // The add button and the drag both read the key from here.
    item->setData(kKeyRole, e.key);
  }
}

void ToolBarCustomizeDialog::FillItems() {
  const int row = m_Items->currentRow();
  m_Items->clear();
  QToolBar* bar = TargetToolBar();
  if (bar == nullptr) return;
  for (const QString& key : m_Set->Items(bar)) {
    if (key == ToolBarSet::kSeparator) {
      m_Items->addItem(QStringLiteral("――――"));
    } else if (const QAction* a = m_Commands->Find(key)) {
      m_Items->addItem(new QListWidgetItem(a->icon(), CommandText(a)));
    }
  }
  // Keeps the place in the list, or takes the last row if it became shorter. With nothing selected
  // it stays at -1, so adding goes on at the end.
  m_Items->setCurrentRow(std::min(row, m_Items->count() - 1));
}

QToolBar* ToolBarCustomizeDialog::SelectedToolBar() const {
  const auto bars = m_Set->ToolBars();
  const int row = m_ToolBars->currentRow();
  // The upper bound covers a list that still shows more rows than the set has toolbars.
  return row >= 0 && row < static_cast<int>(bars.size()) ? bars[row] : nullptr;
}

QToolBar* ToolBarCustomizeDialog::TargetToolBar() const {
  const auto bars = m_Set->ToolBars();
  const int row = m_Target->currentIndex();
  return row >= 0 && row < static_cast<int>(bars.size()) ? bars[row] : nullptr;
}

void ToolBarCustomizeDialog::NewToolBar() {
  // The first number no toolbar's name has taken yet (one may have gone).
  QStringList titles;
  for (const QToolBar* bar : m_Set->ToolBars()) titles << bar->windowTitle();
  // With the numbers 1 and 3 in use, the loop stops at 2.
  int n = 1;
  while (titles.contains(QStringLiteral("ユーザー定義 %1").arg(n))) ++n;
  const QString name = m_AskName(QStringLiteral("新しいツールバー"), QStringLiteral("ユーザー定義 %1").arg(n));
  if (name.isEmpty()) return;
  // When the set adds nothing, the selection stays where it was.
  if (m_Set->AddUserToolBar(name) == nullptr) return;
  // Counts on the list having been refilled by now, with the new toolbar in its last row.
  m_ToolBars->setCurrentRow(m_ToolBars->count() - 1);
}

void ToolBarCustomizeDialog::RenameToolBar() {
  QToolBar* bar = SelectedToolBar();
  if (bar == nullptr || !m_Set->IsUserToolBar(bar)) return;
  const QString name = m_AskName(QStringLiteral("ツールバー名の変更"), bar->windowTitle());
  if (name.isEmpty()) return;
  bar->setWindowTitle(name);
  // The title was set on the toolbar directly and not through m_Set, so the list and the target
  // box are refilled here.
  FillToolBars();
}
