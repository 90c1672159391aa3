#include "widgets/CEditSliderCtrl.h"

#include <algorithm>
#include <cstdlib>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include "widgets/CHoverBitmapButton.h"
#include "widgets/StripBackground.h"

namespace {

int CodeOfSliderAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return CEditSliderCtrl::TB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return CEditSliderCtrl::TB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return CEditSliderCtrl::TB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return CEditSliderCtrl::TB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return CEditSliderCtrl::TB_TOP;
    case QAbstractSlider::SliderToMaximum: return CEditSliderCtrl::TB_BOTTOM;
    default: return CEditSliderCtrl::TB_THUMBTRACK;
  }
}

// The keys with which a slider moves.
bool IsSliderKey(const QKeyEvent* key) {
  if (key->isAutoRepeat()) return false;
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
  }
}

// The number box's text as a decimal number; no digits read 0, and a
// number too long for an int saturates (the range clamps it after).
long long ParseNumber(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::strtoll(bytes.constData(), nullptr, 10);
}

// The height a child gets: what the owner asked for, but never less than
// the child needs to show its text.
int ChildHeight(int wanted, const QWidget* child) {
  return std::max(wanted, child->minimumSizeHint().height());
}

}  // namespace

CEditSliderCtrl::CEditSliderCtrl(QWidget* parent) : QWidget(parent) {
  SetStripBackground(this);
  m_StepDown = new CHoverBitmapButton(this);
  m_StepDown->setObjectName("StepDown");
  m_StepDown->LoadHoverBitmaps(":/icons/step_down.png", ":/icons/step_down_hover.png",
                               ":/icons/step_down_pressed.png");
  m_Label = new QLabel(this);
  m_Slider = new QSlider(Qt::Horizontal, this);
  m_Slider->setRange(m_Min, m_Max);
  m_Edit = new QLineEdit(this);
  m_Edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_Edit));
  m_StepUp = new CHoverBitmapButton(this);
  m_StepUp->setObjectName("StepUp");
  m_StepUp->LoadHoverBitmaps(":/icons/step_up.png", ":/icons/step_up_hover.png", ":/icons/step_up_pressed.png");
  ApplyFont();

  connect(m_Slider, &QAbstractSlider::actionTriggered, this,
          [this](int action) { m_SliderCode = CodeOfSliderAction(action); });
  connect(m_Slider, &QAbstractSlider::valueChanged, this, &CEditSliderCtrl::OnSliderValueChanged);
  connect(m_Slider, &QAbstractSlider::sliderReleased, this, &CEditSliderCtrl::OnSliderReleased);
  m_Slider->installEventFilter(this);
  m_Edit->installEventFilter(this);
  connect(m_Edit, &QLineEdit::textEdited, this, &CEditSliderCtrl::OnNumberEdited);
  connect(m_Edit, &QLineEdit::editingFinished, this, &CEditSliderCtrl::ShowValueInBox);
  connect(m_StepDown, &QAbstractButton::clicked, this, [this] { OnStep(-kStep); });
  connect(m_StepUp, &QAbstractButton::clicked, this, [this] { OnStep(kStep); });
  SetValue(m_Slider->value());
}

void CEditSliderCtrl::SetItemSize(int label_width, int label_height, int slider_width, int slider_height,
                                  int edit_width, int edit_height) {
  m_LabelWidth = label_width;
  m_LabelHeight = label_height;
  m_SliderWidth = slider_width;
  m_SliderHeight = slider_height;
  m_EditWidth = edit_width;
  m_EditHeight = edit_height;
  ApplyFont();
  updateGeometry();
  Layout();
}

void CEditSliderCtrl::SetLabelText(const QString& text) { m_Label->setText(text); }

void CEditSliderCtrl::SetRange(int min, int max) {
  m_Min = min;
  m_Max = max;
  const QSignalBlocker block(m_Slider);
  m_Slider->setRange(min, max);
}

void CEditSliderCtrl::SetValue(int value) {
  {
    // Setting the position is no user move: the slider stays quiet.
    const QSignalBlocker block(m_Slider);
    m_Slider->setValue(value);
  }
  if (!m_KeepTyped) ShowValueInBox();
  if (m_pValue != nullptr) *m_pValue = value;
  emit Scrolled(TB_THUMBTRACK, value);
}

void CEditSliderCtrl::ShowValueInBox() {
  const QString text = QString::number(m_Slider->value());
  if (m_Edit->text() != text) m_Edit->setText(text);
}

int CEditSliderCtrl::GetValue() const { return m_Slider->value(); }

QSize CEditSliderCtrl::sizeHint() const {
  const int w = kButtonWidth + m_LabelWidth + m_SliderWidth + m_EditWidth + kButtonWidth;
  const int h = std::max({kButtonHeight, m_LabelHeight, m_SliderHeight, ChildHeight(m_EditHeight, m_Edit)});
  return QSize(w, h);
}

void CEditSliderCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void CEditSliderCtrl::Layout() {
  const int h = height();
  auto place = [h](QWidget* w, int x, int width, int height) {
    w->setGeometry(x, (h - height) / 2, width, height);
  };
  int x = 0;
  place(m_StepDown, x, kButtonWidth, kButtonHeight);
  x += kButtonWidth;
  place(m_Label, x, m_LabelWidth, m_LabelHeight);
  x += m_LabelWidth;
  place(m_Slider, x, m_SliderWidth, m_SliderHeight);
  x += m_SliderWidth;
  place(m_Edit, x, m_EditWidth, ChildHeight(m_EditHeight, m_Edit));
  x += m_EditWidth;
  place(m_StepUp, x, kButtonWidth, kButtonHeight);
}

QFont CEditSliderCtrl::ItemFont(int label_height) const {
  QFont f = font();
  f.setPixelSize(std::max(1, label_height - 2));
  return f;
}

void CEditSliderCtrl::ApplyFont() {
  const QFont f = ItemFont(m_LabelHeight);
  m_Label->setFont(f);
  m_Edit->setFont(f);
}

void CEditSliderCtrl::OnSliderValueChanged(int value) {
  if (m_bUpdating) return;
  m_bUpdating = true;
  SetValue(value);
  emit Scrolled(m_SliderCode, value);
  m_SliderCode = TB_THUMBTRACK;
  m_bUpdating = false;
}

void CEditSliderCtrl::OnSliderReleased() {
  if (m_bUpdating) return;
  m_bUpdating = true;
  const int value = m_Slider->value();
  SetValue(value);
  emit Scrolled(TB_THUMBPOSITION, value);
  emit Scrolled(TB_ENDTRACK, value);
  m_bUpdating = false;
}

bool CEditSliderCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Slider) {
    // A click in the groove or a key ends its move with TB_ENDTRACK; a
    // thumb drag ends through sliderReleased.
    const QEvent::Type t = event->type();
    const bool mouse_end = t == QEvent::MouseButtonRelease && !m_Slider->isSliderDown() &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool key_end = t == QEvent::KeyRelease && IsSliderKey(static_cast<QKeyEvent*>(event));
    if ((mouse_end || key_end) && !m_bUpdating) emit Scrolled(TB_ENDTRACK, m_Slider->value());
  }
  if (watched == m_Edit && event->type() == QEvent::KeyPress) {
    // The undo keys are the document's (the key hook hands them on): the
    // box's own undo would also put back its earlier text as a new value.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CEditSliderCtrl::OnNumberEdited(const QString& text) {
  if (m_bUpdating) return;
  m_bUpdating = true;
  const long long typed = ParseNumber(text);
  // A number under the range may be the start of one in it (the emptied
  // box, the 1 of 16): the box keeps what was typed, so the next digit
  // adds to it, and shows the value when the typing ends. Over the range
  // no further digit helps: the box shows the value at once.
  m_KeepTyped = typed <= m_Max;
  SetValue(static_cast<int>(std::clamp<long long>(typed, m_Min, m_Max)));
  m_KeepTyped = false;
  m_bUpdating = false;
}

void CEditSliderCtrl::OnStep(int by) {
  if (m_bUpdating) return;
  m_bUpdating = true;
  SetValue(std::clamp(m_Slider->value() + by, m_Min, m_Max));
  m_bUpdating = false;
}
