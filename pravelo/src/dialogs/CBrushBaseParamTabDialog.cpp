/*
 * Ties a set of sliders and combo boxes to one shared brush, in both directions. A moved control
 * goes through Apply or ApplyCtrl to a single setter of the brush, while the brush's listener
 * calls come back through ShowBrush, which refreshes every control with signals blocked so that
 * showing a value never writes it. The constructor captures the brush's values before any control
 * can change them, and Restore writes that copy back.
 */
#include "dialogs/CBrushBaseParamTabDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "canvex/CXEMBrush.h"

namespace {

const char* const kCtrlNames[] = {"オフ", "筆圧", "回転", "傾き", "ランダム"};

struct Range {
  int min, max;
};
// Indexed by Param, so the order must stay radius, hardness, minimum radius, minimum opacity,
// spacing.
constexpr Range kRanges[] = {{1, 1250}, {0, 100}, {0, 100}, {0, 100}, {1, 800}};

// Brush type 1 is what makes the static_cast valid. Any other type, or a null pointer, gives null,
// which callers take as "no hardness, and the radius is the working one".
CXEMBrush* AsRound(const std::shared_ptr<CXBrush>& brush) {
  return brush && brush->GetBrushType() == 1 ? static_cast<CXEMBrush*>(brush.get()) : nullptr;
}

}  // namespace

CBrushBaseParamTabDialog::CBrushBaseParamTabDialog(std::shared_ptr<CXBrush> brush, QWidget* parent)
    : QWidget(parent), m_Brush(std::move(brush)) {
  setObjectName("CBrushBaseParamTabDialog");
  const CXEMBrush* round = AsRound(m_Brush);
  // The values must follow the member order of Captured. The hardness 0 of a brush that is not
  // round is only a filler, which Restore does not write back. The brush must not be null here.
  m_Captured = Captured{m_Brush->GetOrgRadius(),  round ? round->GetHardness() : 0, m_Brush->GetMinRadius(),
                        m_Brush->GetMinAlpha(),   m_Brush->GetInterval(),           m_Brush->GetRadius(),
                        m_Brush->GetRadiusCtrlID(), m_Brush->GetAlphaCtrlID()};

  auto make_slider = [this](Param p) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("BaseSlider%1").arg(p));
    // The range is set before the signal is connected: a minimum of 1 moves the slider's initial 0
    // to 1, and that change must not reach the brush.
    slider->setRange(kRanges[p].min, kRanges[p].max);
    auto* box = new QLineEdit(this);
    box->setReadOnly(true);
    box->setFixedWidth(56);
    box->setAlignment(Qt::AlignRight);
    m_Sliders[p] = slider;
    m_Boxes[p] = box;
    connect(slider, &QSlider::valueChanged, this, [this, p](int v) {
      m_Boxes[p]->setText(QString::number(v));
      Apply(p, v);
    });
  };
  auto make_ctrl = [this](bool radius) {
    auto* box = new QComboBox(this);
    box->setObjectName(radius ? "RadiusCtrlBox" : "AlphaCtrlBox");
    for (const char* name : kCtrlNames) box->addItem(QString::fromUtf8(name));
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // refreshing the box does not apply anything.
    connect(box, &QComboBox::activated, this, [this, radius](int index) { ApplyCtrl(radius, index); });
    return box;
  };
  // One group box per parameter: a slider with its number, and the radius and
  // opacity with the input that controls them.
  auto group = [this](const char* title, Param p, QComboBox* ctrl) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    int row = 0;
    // kParamCount stands for "no slider": the opacity group then has its control on row 0 instead
    // of row 1.
    if (p != kParamCount) {
      grid->addWidget(m_Sliders[p], row, 0, 1, 2);
      grid->addWidget(m_Boxes[p], row, 2);
      ++row;
    }
    if (ctrl) {
      grid->addWidget(new QLabel(QStringLiteral("コントロール:"), box), row, 1, Qt::AlignRight);
      grid->addWidget(ctrl, row, 2);
    }
    grid->setColumnStretch(0, 1);
    return box;
  };
  // The sliders and number boxes must exist before the groups are built, as group() takes them
  // from the member arrays.
  for (int p = 0; p < kParamCount; ++p) make_slider(static_cast<Param>(p));
  m_RadiusCtrl = make_ctrl(true);
  m_AlphaCtrl = make_ctrl(false);

  auto* column = new QVBoxLayout(this);
  column->addWidget(group("半径", kRadius, m_RadiusCtrl));
  column->addWidget(group("濃度", kParamCount, m_AlphaCtrl));
  QGroupBox* hardness = group("硬さ", kHardness, nullptr);
  // A picture brush has no hardness.
  hardness->setEnabled(round != nullptr);
  column->addWidget(hardness);
  column->addWidget(group("最小半径", kMinRadius, nullptr));
  column->addWidget(group("最小濃度", kMinAlpha, nullptr));
  column->addWidget(group("間隔", kInterval, nullptr));
  column->addStretch(1);

  ShowBrush();
  m_Brush->AddEventListener(this);
}

// The brush is shared and can outlive the tab, so it must not keep a pointer to this listener.
CBrushBaseParamTabDialog::~CBrushBaseParamTabDialog() { m_Brush->DeleteEventListener(this); }

void CBrushBaseParamTabDialog::ShowBrush() {
  const CXEMBrush* round = AsRound(m_Brush);
  // The radius shown must be the one Apply writes: nominal for a round brush, working for any
  // other.
  const int values[kParamCount] = {round ? m_Brush->GetOrgRadius() : m_Brush->GetRadius(),
                                   round ? round->GetHardness() : 0,
                                   m_Brush->GetMinRadius(), m_Brush->GetMinAlpha(), m_Brush->GetInterval()};
  for (int p = 0; p < kParamCount; ++p) {
    // Unblocked, a clamped slider would write its limit into the brush. With a spacing of 1000 the
    // slider stops at 800, and valueChanged(800) would overwrite the 1000 that the box still
    // shows.
    const QSignalBlocker quiet(m_Sliders[p]);
    m_Sliders[p]->setValue(values[p]);
    // The number shows what the brush holds, also beyond the slider's range.
    m_Boxes[p]->setText(QString::number(values[p]));
  }
  const QSignalBlocker quiet_r(m_RadiusCtrl), quiet_a(m_AlphaCtrl);
  // An id past the five listed inputs selects no entry, rather than showing a wrong one.
  m_RadiusCtrl->setCurrentIndex(m_Brush->GetRadiusCtrlID() < m_RadiusCtrl->count() ? m_Brush->GetRadiusCtrlID() : -1);
  m_AlphaCtrl->setCurrentIndex(m_Brush->GetAlphaCtrlID() < m_AlphaCtrl->count() ? m_Brush->GetAlphaCtrlID() : -1);
}

void CBrushBaseParamTabDialog::Apply(Param p, int value) {
  // The tab does not hear its own change (its controls already show it).
  m_IsMute = true;
  switch (p) {
    case kRadius:
      // A picture brush's nominal radius is its picture's own: the picture is
      // stamped at the working radius over it, so setting both to one value
      // would leave every dab at the picture's size.
      if (AsRound(m_Brush))
        m_Brush->SetOrgRadius(value);
      else
        m_Brush->SetRadius(value);
      break;
    case kHardness:
      if (CXEMBrush* round = AsRound(m_Brush)) round->SetHardness(value);
      break;
    case kMinRadius: m_Brush->SetMinRadius(value); break;
    case kMinAlpha: m_Brush->SetMinAlpha(value); break;
    case kInterval: m_Brush->SetInterval(value); break;
    case kParamCount: break;
  }
  m_IsMute = false;
}

void CBrushBaseParamTabDialog::ApplyCtrl(bool radius, int index) {
  if (index < 0) return;
  m_IsMute = true;
  if (radius)
    m_Brush->SetRadiusCtrlID(static_cast<CX_BRUSH_CTRL_ID>(index));
  else
    m_Brush->SetAlphaCtrlID(static_cast<CX_BRUSH_CTRL_ID>(index));
  m_IsMute = false;
}

// Writes to the brush directly, not through the sliders, so captured values beyond a slider's
// range come back unclamped.
void CBrushBaseParamTabDialog::Restore() {
  m_Brush->SetOrgRadius(m_Captured.org_radius);
  m_Brush->SetRadiusCtrlID(m_Captured.radius_ctrl);
  m_Brush->SetAlphaCtrlID(m_Captured.alpha_ctrl);
  if (CXEMBrush* round = AsRound(m_Brush)) round->SetHardness(m_Captured.hardness);
  m_Brush->SetMinRadius(m_Captured.min_radius);
  m_Brush->SetMinAlpha(m_Captured.min_alpha);
  m_Brush->SetInterval(m_Captured.interval);
  m_Brush->SetRadius(m_Captured.radius);
}
