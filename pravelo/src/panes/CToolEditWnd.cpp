#include "panes/CToolEditWnd.h"

#include <algorithm>
#include <cstdlib>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "canvex/Canvex.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CLabelComboBox.h"

namespace {

constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 12;
constexpr int kEditWidth = 20;

// A label is never narrower than its text in the font it shows it in (a
// five-letter Japanese label does not fit 50 pixels at every font).
int LabelWidth(const QFont& font, const QString& text) {
  return std::max(kLabelWidth, QFontMetrics(font).horizontalAdvance(text) + 4);
}

}  // namespace

CToolEditFrame::CToolEditFrame(Canvex* engine, QWidget* parent) : CScrollWnd(parent), m_Engine(engine) {
  setObjectName("CToolEditFrame");
  setFrameShape(QFrame::NoFrame);
  // The engine empties the pane and lets the selected tool fill it.
  m_Engine->SetToolEditWndHandle(this);
}

CToolEditFrame::~CToolEditFrame() { m_Engine->SetToolEditWndHandle(nullptr); }

void CToolEditFrame::ClearAllCtrl() {
  for (QWidget* control : m_Controls) {
    // The control may be the one whose signal led here: it goes once the
    // event has been handled, bound to nothing from now on.
    if (auto* slider = qobject_cast<CEditSliderCtrl*>(control)) slider->BindValue(nullptr);
    if (auto* combo = qobject_cast<CLabelComboBox*>(control)) combo->BindValue(nullptr);
    control->hide();
    control->deleteLater();
  }
  m_Controls.clear();
}

void CToolEditFrame::AddTrackbar(const char* name, int min, int max, int set, int* change) {
  auto* slider = new CEditSliderCtrl(viewport());
  const QString label = QString::fromUtf8(name ? name : "");
  // Measured in the font the label gets at its height, not the one it has now.
  const int label_w = LabelWidth(slider->ItemFont(kLabelHeight), label);
  slider->SetItemSize(label_w, kLabelHeight, 90, 30, kEditWidth, 12);
  // The number box holds the widest value of the range in its own font.
  const QString widest = QString::number(std::abs(min) > std::abs(max) ? min : max);
  const int edit_w = std::max(kEditWidth, slider->NumberBox()->fontMetrics().horizontalAdvance(widest) + 10);
  slider->SetItemSize(label_w, kLabelHeight, 90, 30, edit_w, 12);
  slider->setObjectName(QStringLiteral("ToolOption%1").arg(m_Controls.size()));
  slider->SetLabelText(label);
  slider->SetRange(min, max);
  slider->SetValue(set);
  // The tool's integer already holds the initial value: it is not written.
  slider->BindValue(change);
  slider->setProperty("entryWidth", kSliderWidth + label_w - kLabelWidth + edit_w - kEditWidth);
  m_Controls.push_back(slider);
  Layout();
}

void CToolEditFrame::AddLayerDrawModeComboBox(const char* name, int set, int* change) {
  auto* combo = new CLabelComboBox(viewport());
  const QString label = QString::fromUtf8(name ? name : "");
  const int label_w = LabelWidth(combo->Label()->font(), label);
  combo->SetItemSize(label_w, kLabelHeight, 120, 260);
  combo->setObjectName(QStringLiteral("ToolOption%1").arg(m_Controls.size()));
  for (const std::string& mode : LayerSynthesizerMG::SetDrawModeComboBox())
    combo->ComboBox()->addItem(QString::fromStdString(mode));
  combo->SetLabelText(label);
  combo->BindValue(change);
  if (set >= 0 && set < combo->ComboBox()->count()) {
    combo->ComboBox()->setCurrentIndex(set);
    if (change) *change = set;
  } else {
    OutputError::PushLog(LOG_LEVEL_1, "blend mode index out of range in tool edit frame");
  }
  combo->setProperty("entryWidth", kComboWidth + label_w - kLabelWidth);
  m_Controls.push_back(combo);
  Layout();
}

void CToolEditFrame::Layout() {
  const int width = viewport()->width();
  int x = 0, y = 0;
  for (QWidget* control : m_Controls) {
    const int w = control->property("entryWidth").toInt();
    if (x != 0 && x + w > width) {
      y += kRowHeight;
      x = 0;
    }
    control->setGeometry(x, y, w, kRowHeight);
    control->show();
    x += w;
  }
}

void CToolEditFrame::OnSize() {
  // The extent is the room the frame has: it never shows a bar.
  SetScrollSizes(viewport()->size());
  Layout();
  CScrollWnd::OnSize();
}

CToolEditWnd::CToolEditWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("ツールエディット"), parent) {
  setObjectName("CToolEditWnd");
  m_Frame = new CToolEditFrame(engine, this);
  setWidget(m_Frame);
}
