/*
 * Shows a tree of page names and keeps at most one page object, made for the selected item. A
 * selection goes through OnTreeSelection, which destroys the old page, has MakePage build the one
 * matching the item's text and lets it create its controls in the page area. A button click goes
 * through OnButton, which offers it to the page first and then applies, accepts or rejects. The
 * page area needs its layout before a page is created.
 */
#include "dialogs/settings/CXConfigDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppEngine.h"
#include "canvex/OutputError.h"
#include "dialogs/settings/EnvironmentPage.h"
#include "dialogs/settings/InputRevisePage.h"
#include "dialogs/settings/ShortcutPage.h"
#include "dialogs/settings/ToolShiftPage.h"

namespace {

const char* const kEnvironment = "環境設定";
const char* const kInputRevise = "入力補正";
const char* const kKeyConfig = "キーコンフィグ";
const char* const kShortcut = "ショートカット";
const char* const kToolShift = "ツールシフト";

// The tree item's text is the key, so the tree and these comparisons must share the constants
// above. "キーコンフィグ" only groups its children and yields null, as an unknown text does.
std::unique_ptr<ICXConfig_DialogComponent> MakePage(const QString& text) {
  if (text == kEnvironment) return std::make_unique<CXConfig_Environment>();
  if (text == kInputRevise) return std::make_unique<CXConfig_InputRevise>();
  if (text == kShortcut) return std::make_unique<CXConfig_Shortcut>();
  if (text == kToolShift) return std::make_unique<CXConfig_ToolShift>();
  return nullptr;
}

}  // namespace

QVBoxLayout* AddPageRoot(QWidget* area, QWidget** root) {
  *root = new QWidget(area);
  (*root)->setObjectName("pageRoot");
  // The area must already have a layout; without one this call would go through a null pointer.
  area->layout()->addWidget(*root);
  auto* layout = new QVBoxLayout(*root);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

CXConfigDialog::CXConfigDialog(Canvex* engine, QWidget* parent) : QDialog(parent), m_Params{this, engine} {
  setObjectName("CXConfigDialog");
  setWindowTitle(QStringLiteral("設定"));
  // 355 x 278 dialog units.
  resize(560, 460);

  m_Tree = new QTreeWidget(this);
  m_Tree->setObjectName("pageTree");
  m_Tree->setHeaderHidden(true);
  m_Tree->setFixedWidth(150);
  new QTreeWidgetItem(m_Tree, QStringList(QString::fromUtf8(kEnvironment)));
  new QTreeWidgetItem(m_Tree, QStringList(QString::fromUtf8(kInputRevise)));
  auto* keys = new QTreeWidgetItem(m_Tree, QStringList(QString::fromUtf8(kKeyConfig)));
  new QTreeWidgetItem(keys, QStringList(QString::fromUtf8(kShortcut)));
  new QTreeWidgetItem(keys, QStringList(QString::fromUtf8(kToolShift)));
  m_Tree->expandAll();

  m_PageArea = new QWidget(this);
  m_PageArea->setObjectName("pageArea");
  auto* area_layout = new QVBoxLayout(m_PageArea);
  area_layout->setContentsMargins(0, 0, 0, 0);

  auto* buttons = new QDialogButtonBox(this);
  m_OK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  m_Cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  m_Apply = buttons->addButton(QStringLiteral("適用"), QDialogButtonBox::ApplyRole);
  m_OK->setObjectName("ok");
  m_Cancel->setObjectName("cancel");
  m_Apply->setObjectName("apply");
  m_OK->setDefault(true);
  // The button box's own accepted and rejected signals stay unconnected, so that a click reaches
  // OnButton and the page can take it before the dialog closes.
  connect(m_OK, &QPushButton::clicked, this, [this] { OnButton(ICXConfig_DialogComponent::kOK); });
  connect(m_Cancel, &QPushButton::clicked, this, [this] { OnButton(ICXConfig_DialogComponent::kCancel); });
  connect(m_Apply, &QPushButton::clicked, this, [this] { OnButton(ICXConfig_DialogComponent::kApply); });

  auto* top = new QHBoxLayout;
  top->addWidget(m_Tree);
  top->addWidget(m_PageArea, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttons);

  // The selection, not the current item: a tree given the focus makes its
  // first item current without selecting it, and no page shows until the
  // user chooses one.
  connect(m_Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> chosen = m_Tree->selectedItems();
    OnTreeSelection(chosen.isEmpty() ? nullptr : chosen.front());
  });
}

// Members are destroyed before the QDialog base, so the page deletes its root while the page area
// still exists, and the widget tree does not delete it a second time.
CXConfigDialog::~CXConfigDialog() = default;

int CXConfigDialog::ShowDialog(Canvex* engine, QWidget* parent) {
  // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
  KeyHookPause pause;
  CXConfigDialog dialog(engine, parent);
  return dialog.exec();
}

QTreeWidgetItem* CXConfigDialog::TreeItem(const QString& text) const {
  // Recursive, because the shortcut and tool shift pages sit below a group item.
  const auto found = m_Tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

void CXConfigDialog::OnTreeSelection(QTreeWidgetItem* item) {
  if (item == nullptr) {
    OutputError::PushLog(LOG_LEVEL_1, "CXConfigDialog::DialogTreeEvent() can't get tree item");
    return;
  }
  // The page on display goes, with whatever it has not applied.
  m_Page.reset();
  // Choosing the group item ends here with a null page: the previous page is already gone and the
  // area stays empty.
  m_Page = MakePage(item->text(0));
  if (!m_Page) {
    OutputError::PushLog(LOG_LEVEL_1, "CXConfigDialog::DialogTreeEvent() selected unknown tree item");
    return;
  }
  m_Page->Create(m_PageArea, m_Params);
}

// A true from the page's Message stops everything below. With a key edit open on a KeyBindingPage,
// the first OK commits the edit and the dialog stays; the second finds the edit hidden, applies
// the page and closes.
void CXConfigDialog::OnButton(ICXConfig_DialogComponent::Command command) {
  if (m_Page && m_Page->Message(command)) return;
  switch (command) {
    case ICXConfig_DialogComponent::kApply:
      if (m_Page) m_Page->Apply();
      break;
    case ICXConfig_DialogComponent::kOK:
      if (m_Page) m_Page->Apply();
      accept();
      break;
    case ICXConfig_DialogComponent::kCancel:
      reject();
      break;
  }
}
