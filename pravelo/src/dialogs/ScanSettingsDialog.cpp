/*
 * Builds its controls from the device's capabilities and turns them back into ScanSettings. A
 * control the device has no use for stays null, and Settings skips it, so the null tests carry the
 * knowledge of what is offered. The area lives in the four edge boxes: typing in one redraws the
 * preview through AreaChanged, and a drag in the preview comes back through SetArea, which writes
 * the boxes and then redraws. For a preview the owner calls ShowPreviewRunning, then either
 * ShowPreview or ShowPreviewFailed, which turn the buttons on again.
 */
#include "dialogs/ScanSettingsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "OkCancelButtons.h"
#include "dialogs/ScanPreview.h"

namespace {

// The resolution of a preview: about 50 dpi, as the device offers it.
constexpr int kPreviewDpi = 50;

// Gives 0 when the device has no resolution setting. From a list it takes the nearest value, the
// earlier one on a tie: {75, 100, 300} gives 75, {40, 60} gives 40.
int PreviewResolution(const ScanCaps& caps) {
  if (!caps.has_resolution) return 0;
  if (!caps.resolution_list.empty()) {
    return *std::min_element(caps.resolution_list.begin(), caps.resolution_list.end(), [](int a, int b) {
      return std::abs(a - kPreviewDpi) < std::abs(b - kPreviewDpi);
    });
  }
  const ScanRange& r = caps.resolution_range;
  double dpi = std::clamp(double(kPreviewDpi), r.min, r.max);
  // Rounds up to the device's next step, but not past its maximum: from 30 in steps of 25, 50
  // becomes 30 + 1 * 25 = 55.
  if (r.step > 0) dpi = std::min(r.max, r.min + std::ceil((dpi - r.min) / r.step) * r.step);
  return int(std::lround(dpi));
}

}  // namespace

ScanSettingsDialog::ScanSettingsDialog(const ScanCaps& caps, const QString& device_label, QWidget* parent)
    : QDialog(parent), m_Caps(caps) {
  setObjectName("ScanSettingsDialog");
  setWindowTitle(QStringLiteral("スキャン"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("スキャナ:"), new QLabel(device_label, this));

  if (caps.sources.size() > 1) {
    m_Source = new QComboBox(this);
    for (const std::string& s : caps.sources) m_Source->addItem(QString::fromStdString(s));
    m_Source->setCurrentText(QString::fromStdString(caps.source));
    form->addRow(QStringLiteral("読み取り元:"), m_Source);
  }

  if (!caps.color_mode.empty() || !caps.gray_mode.empty()) {
    m_Mode = new QComboBox(this);
    // The mode travels as the item's data, which Settings casts back, so the index and the text
    // carry no meaning of their own.
    if (!caps.color_mode.empty()) m_Mode->addItem(QStringLiteral("カラー"), int(ScanMode::kColor));
    if (!caps.gray_mode.empty()) m_Mode->addItem(QStringLiteral("グレー"), int(ScanMode::kGray));
    const int current = m_Mode->findData(int(caps.mode));
    // A current mode that is not among the items falls back to the first one.
    m_Mode->setCurrentIndex(current >= 0 ? current : 0);
    form->addRow(QStringLiteral("色:"), m_Mode);
  }

  if (caps.has_resolution && !caps.resolution_list.empty()) {
    m_ResolutionList = new QComboBox(this);
    for (int dpi : caps.resolution_list) m_ResolutionList->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    const int current = m_ResolutionList->findData(caps.resolution);
    m_ResolutionList->setCurrentIndex(current >= 0 ? current : 0);
    form->addRow(QStringLiteral("解像度:"), m_ResolutionList);
  } else if (caps.has_resolution) {
    m_ResolutionBox = new QSpinBox(this);
    // Rounded inwards, so that each whole number in the box lies within the device's range: 74.5
    // to 1200.5 becomes 75 to 1200.
    m_ResolutionBox->setRange(int(std::ceil(caps.resolution_range.min)), int(std::floor(caps.resolution_range.max)));
    // A step of 0 or 0.4 would round to 0 and leave the arrows without effect, hence the minimum
    // of 1.
    m_ResolutionBox->setSingleStep(std::max(1, int(std::lround(caps.resolution_range.step))));
    m_ResolutionBox->setValue(caps.resolution);
    m_ResolutionBox->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("解像度:"), m_ResolutionBox);
  }

  auto* left_column = new QVBoxLayout;
  left_column->addLayout(form);
  if (caps.has_area) {
    auto* area = new QGroupBox(QStringLiteral("読み取り範囲"), this);
    auto* area_form = new QFormLayout(area);
    const QString labels[4] = {QStringLiteral("左:"), QStringLiteral("上:"), QStringLiteral("右:"),
                               QStringLiteral("下:")};
    const double values[4] = {caps.left, caps.top, caps.right, caps.bottom};
    for (int e = 0; e < 4; ++e) {
      // Edges 0 and 2 are left and right, 1 and 3 top and bottom, so an even index means the x
      // range.
      const ScanRange& range = e % 2 == 0 ? caps.x_range : caps.y_range;
      auto* box = new QDoubleSpinBox(area);
      box->setDecimals(caps.area_in_pixels ? 0 : 1);
      // The range has to come before the value: a QDoubleSpinBox starts with a maximum of 99.99
      // and would cut a right edge of 210 down to it.
      box->setRange(range.min, range.max);
      box->setSuffix(caps.area_in_pixels ? QStringLiteral(" px") : QStringLiteral(" mm"));
      box->setValue(values[e]);
      // Connected after the value is set, because AreaChanged uses m_Preview, which is created
      // further down.
      connect(box, &QDoubleSpinBox::valueChanged, this, &ScanSettingsDialog::AreaChanged);
      area_form->addRow(labels[e], box);
      m_Edges[e] = box;
    }
    left_column->addWidget(area);
  }
  left_column->addStretch();

  m_Preview = new ScanPreview(this);
  m_PreviewButton = new QPushButton(QStringLiteral("プレビュー"), this);
  // With the focus on this button, Enter then goes to the dialog's default button instead of
  // starting a preview; PreviewEnded relies on this when it moves the focus here.
  m_PreviewButton->setAutoDefault(false);
  connect(m_PreviewButton, &QPushButton::clicked, this, &ScanSettingsDialog::PreviewRequested);
  // SetArea writes to the edge boxes without a null test, so it is connected only when they exist.
  if (caps.has_area) {
    m_Preview->SetBed(caps.x_range, caps.y_range);
    m_Preview->SetArea(caps.left, caps.top, caps.right, caps.bottom);
    connect(m_Preview, &ScanPreview::AreaDragged, this, &ScanSettingsDialog::SetArea);
  }
  auto* right_column = new QVBoxLayout;
  right_column->addWidget(m_Preview, 1);
  right_column->addWidget(m_PreviewButton, 0, Qt::AlignRight);

  auto* columns = new QHBoxLayout;
  columns->addLayout(left_column);
  columns->addLayout(right_column, 1);

  const OkCancelButtons buttons = AddOkCancelButtons(this);
  m_Ok = buttons.ok;
  m_Ok->setText(QStringLiteral("スキャン"));
  m_Cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons.box);
}

void ScanSettingsDialog::AreaChanged() {
  // The boxes are created together or not at all, so the first one answers for the four. Their
  // order is not checked here; the preview normalizes the area.
  if (m_Edges[0]) m_Preview->SetArea(m_Edges[0]->value(), m_Edges[1]->value(), m_Edges[2]->value(), m_Edges[3]->value());
}

void ScanSettingsDialog::SetArea(double left, double top, double right, double bottom) {
  const double values[4] = {left, top, right, bottom};
  for (int e = 0; e < 4; ++e) {
    // A dragged edge lands on a value the device takes.
    const ScanRange& range = e % 2 == 0 ? m_Caps.x_range : m_Caps.y_range;
    double v = values[e];
    // With a range of 0 to 215.9 in steps of 0.5, 100.3 becomes 201 * 0.5 = 100.5, while 215.8
    // would become 216 and is held at 215.9.
    if (range.step > 0) v = std::min(range.max, range.min + std::round((v - range.min) / range.step) * range.step);
    // Without the blocker each box would redraw the preview with a mixture of new and old edges;
    // the call after the loop does it once.
    QSignalBlocker block(m_Edges[e]);
    m_Edges[e]->setValue(v);
  }
  AreaChanged();
}

ScanSettings ScanSettingsDialog::Settings() const {
  ScanSettings s;
  if (m_Source) s.source = m_Source->currentText().toStdString();
  if (m_Mode) s.mode = static_cast<ScanMode>(m_Mode->currentData().toInt());
  if (m_ResolutionList) s.resolution = m_ResolutionList->currentData().toInt();
  if (m_ResolutionBox) s.resolution = m_ResolutionBox->value();
  if (m_Edges[0]) {
    s.set_area = true;
    // The boxes do not limit each other, so left may be typed larger than right: 150 and 20 are
    // handed on as 20 to 150.
    s.left = std::min(m_Edges[0]->value(), m_Edges[2]->value());
    s.right = std::max(m_Edges[0]->value(), m_Edges[2]->value());
    s.top = std::min(m_Edges[1]->value(), m_Edges[3]->value());
    s.bottom = std::max(m_Edges[1]->value(), m_Edges[3]->value());
  }
  return s;
}

ScanSettings ScanSettingsDialog::PreviewSettings() const {
  ScanSettings s = Settings();
  s.resolution = PreviewResolution(m_Caps);
  // When the device has no selectable area, set_area stays off and the edges are left alone.
  if (s.set_area) {
    s.left = m_Caps.x_range.min, s.right = m_Caps.x_range.max;
    s.top = m_Caps.y_range.min, s.bottom = m_Caps.y_range.max;
  }
  return s;
}

void ScanSettingsDialog::ShowPreviewRunning() {
  m_PreviewButton->setEnabled(false);
  m_Ok->setEnabled(false);
  m_Preview->SetMessage(QStringLiteral("プレビューを読み込んでいます..."));
}

void ScanSettingsDialog::PreviewEnded() {
  m_PreviewButton->setEnabled(true);
  m_Ok->setEnabled(true);
  // The focus went to Cancel while the buttons were off; Enter scans again.
  if (focusWidget() == nullptr || focusWidget() == m_Cancel) m_PreviewButton->setFocus();
}

void ScanSettingsDialog::ShowPreview(const QImage& picture) {
  PreviewEnded();
  // This also removes the message ShowPreviewRunning put up.
  m_Preview->SetPicture(picture);
}

void ScanSettingsDialog::ShowPreviewFailed(const QString& text) {
  PreviewEnded();
  // Replaces the running message; a picture from an earlier preview stays underneath.
  m_Preview->SetMessage(text);
}
