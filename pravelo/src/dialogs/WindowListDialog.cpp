/*
 * Builds a list of the MDI area's subwindows and lets buttons act on the selected rows. Fill makes
 * the rows and stores each window's pointer in its item; Chosen turns the selected items back into
 * windows, and the button handlers and UpdateButtons work from its result. The list is a snapshot,
 * so the handlers that save or close refill it afterwards.
 */
#include "dialogs/WindowListDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ChildFrame.h"
#include "MainFrame.h"

WindowListDialog::WindowListDialog(MainFrame* frame, QWidget* parent) : QDialog(parent), m_Frame(frame) {
  setObjectName("WindowListDialog");
  setWindowTitle(QStringLiteral("ウィンドウ"));
  m_List = new QListWidget(this);
  m_List->setObjectName("windows");
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* buttons = new QVBoxLayout;
  const std::pair<const char*, QString> texts[] = {{"activate", QStringLiteral("アクティブにする")},
                                                   {"ok", QStringLiteral("OK")},
                                                   {"save", QStringLiteral("保存")},
                                                   {"close", QStringLiteral("ウィンドウを閉じる")}};
  for (const auto& [name, text] : texts) {
    auto* b = new QPushButton(text, this);
    // Button() finds a button by this name, so it must be set before the connects below and before
    // Fill, which enables the buttons through it.
    b->setObjectName(name);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_List, 1);
  layout->addLayout(buttons);

  connect(Button("ok"), &QPushButton::clicked, this, &QDialog::accept);
  connect(Button("activate"), &QPushButton::clicked, this, [this] {
    const QList<ChildFrame*> chosen = Chosen();
    if (chosen.size() != 1) return;
    m_Frame->MdiArea()->setActiveSubWindow(chosen.front());
    accept();
  });
  connect(m_List, &QListWidget::itemDoubleClicked, Button("activate"), &QPushButton::click);
  connect(Button("save"), &QPushButton::clicked, this, [this] {
    for (ChildFrame* c : Chosen()) m_Frame->SaveDocument(c, false);
    Fill();
  });
  connect(Button("close"), &QPushButton::clicked, this, [this] {
    for (ChildFrame* c : Chosen()) c->close();  // asks for a modified document; Cancel keeps it
    // Closed windows leave the area once their deletion has run.
    QTimer::singleShot(0, this, [this] { Fill(); });
  });
  connect(m_List, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  Fill();
}

QPushButton* WindowListDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

void WindowListDialog::Fill() {
  m_List->clear();
  QMdiSubWindow* active = m_Frame->MdiArea()->activeSubWindow();
  for (QMdiSubWindow* w : m_Frame->MdiArea()->subWindowList()) {
    auto* item = new QListWidgetItem(w->windowTitle(), m_List);
    item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(w));
    // In this selection mode making an item current also selects it, so an active document window
    // leaves "activate" enabled after a fill.
    if (w == active) m_List->setCurrentItem(item);
  }
  // With no windows nothing gets selected, so the buttons are set here instead of waiting for a
  // selection signal.
  UpdateButtons();
}

void WindowListDialog::UpdateButtons() {
  const int n = static_cast<int>(Chosen().size());
  Button("activate")->setEnabled(n == 1);
  Button("save")->setEnabled(n > 0);
  Button("close")->setEnabled(n > 0);
}

QList<ChildFrame*> WindowListDialog::Chosen() const {
  QList<ChildFrame*> out;
  for (QListWidgetItem* item : m_List->selectedItems()) {
    // A subwindow that is not a ChildFrame is left out: selecting it alone counts as 0 and leaves
    // the three buttons disabled.
    if (auto* c = qobject_cast<ChildFrame*>(item->data(Qt::UserRole).value<QObject*>())) out << c;
  }
  return out;
}
