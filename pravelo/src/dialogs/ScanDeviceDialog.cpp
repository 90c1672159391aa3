/*
 * Moves one set of widgets between a busy and an idle state. Each Show method sets the status text
 * and calls SetBusy, which drives the bar, the list and, by way of UpdateOk, the OK button.
 * ShowDevices stores the scanner's name in the row's item data, SelectedDevice reads it back, and
 * accept() emits it without closing the dialog, so the owner's next Show call decides what the
 * user sees.
 */
#include "dialogs/ScanDeviceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "OkCancelButtons.h"

namespace {

constexpr int kNameRole = Qt::UserRole;

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ScanDeviceDialog::ScanDeviceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ScanDeviceDialog");
  setWindowTitle(QStringLiteral("スキャナの選択"));

  m_Status = new QLabel(this);
  m_Status->setWordWrap(true);
  m_Busy = new QProgressBar(this);
  m_Busy->setRange(0, 0);  // moving: no share to show
  m_Busy->setTextVisible(false);

  m_List = new QTreeWidget(this);
  m_List->setRootIsDecorated(false);
  m_List->setUniformRowHeights(true);
  m_List->setHeaderLabels({QStringLiteral("スキャナ"), QStringLiteral("名前"), QStringLiteral("種類")});
  m_List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_List->setMinimumSize(420, 160);
  connect(m_List, &QTreeWidget::itemSelectionChanged, this, &ScanDeviceDialog::UpdateOk);
  connect(m_List, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

  const OkCancelButtons buttons = AddOkCancelButtons(this);
  m_Ok = buttons.ok;
  m_Cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Status);
  layout->addWidget(m_Busy);
  layout->addWidget(m_List);
  layout->addWidget(buttons.box);
  // Comes last because it reaches the list, the status, the bar and, through UpdateOk, m_Ok, which
  // must exist by now.
  ShowSearching();
}

void ScanDeviceDialog::SetBusy(bool busy) {
  m_IsBusy = busy;
  m_Busy->setVisible(busy);
  m_List->setEnabled(!busy);
  UpdateOk();
}

void ScanDeviceDialog::UpdateOk() { m_Ok->setEnabled(!m_IsBusy && !m_List->selectedItems().isEmpty()); }

void ScanDeviceDialog::ShowSearching() {
  m_List->clear();
  m_Status->setText(QStringLiteral("スキャナを探しています..."));
  SetBusy(true);
}

void ScanDeviceDialog::ShowDevices(const std::vector<ScanDevice>& devices, const std::string& preferred) {
  m_List->clear();
  QTreeWidgetItem* select = nullptr;
  for (const ScanDevice& d : devices) {
    QString label = (Text(d.vendor) + ' ' + Text(d.model)).trimmed();
    // A device without vendor and model is listed by its name; with only the model "X1", the trim
    // turns " X1" into "X1".
    if (label.isEmpty()) label = Text(d.name);
    auto* item = new QTreeWidgetItem(m_List, {label, Text(d.name), Text(d.type)});
    item->setData(0, kNameRole, Text(d.name));
    // The first row is taken at once and a later match replaces it: with a, b, c and b preferred,
    // the choice goes from a to b and stays there.
    if (select == nullptr || d.name == preferred) select = item;
  }
  if (select) m_List->setCurrentItem(select);
  m_Status->setText(devices.empty()
                        ? QStringLiteral("スキャナが見つかりません。スキャナがつながっていて、電源が入っているか確かめてください。")
                        : QStringLiteral("読み込むスキャナを選んでください。"));
  SetBusy(false);
  // Enter takes the selected scanner (the list was disabled meanwhile, so
  // the focus had gone to Cancel).
  m_List->setFocus();
}

void ScanDeviceDialog::ShowError(const QString& text) {
  m_Status->setText(text);
  SetBusy(false);
}

// The rows stay, so that after ShowError the user can try the same scanner again or pick another.
void ScanDeviceDialog::ShowOpening(const std::string& device) {
  m_Status->setText(QStringLiteral("%1 に接続しています...").arg(Text(device)));
  SetBusy(true);
}

std::string ScanDeviceDialog::SelectedDevice() const {
  const QList<QTreeWidgetItem*> items = m_List->selectedItems();
  return items.isEmpty() ? std::string() : items.front()->data(0, kNameRole).toString().toStdString();
}

void ScanDeviceDialog::accept() {
  const std::string device = SelectedDevice();
  // The busy test stops a second request while a scanner is being opened; the empty name covers a
  // list with no row selected.
  if (m_IsBusy || device.empty()) return;
  emit DeviceChosen(QString::fromStdString(device));
}
