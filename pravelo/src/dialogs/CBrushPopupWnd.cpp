#include "dialogs/CBrushPopupWnd.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "canvex/CXBrush.h"

CBrushPopupWnd::CBrushPopupWnd() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName("CBrushPopupWnd");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  m_Label = new QLabel(QStringLiteral("ブラシサイズ"), this);
  m_Value = new QLabel(this);
  m_Value->setObjectName("BrushSizeValue");
  m_Value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font = m_Label->font();
  font.setPixelSize(12);
  m_Label->setFont(font);
  m_Value->setFont(font);
  m_Slider = new QSlider(Qt::Horizontal, this);
  m_Slider->setObjectName("BrushSizeSlider");
  m_Slider->setRange(kMinRadius, kMaxRadius);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(m_Label);
  top->addWidget(m_Value);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 4);
  column->setSpacing(0);
  column->addLayout(top);
  column->addWidget(m_Slider);
  setFixedWidth(200);

  connect(m_Slider, &QSlider::valueChanged, this, [this](int v) {
    m_Value->setNum(v);
    // A drag applies when the thumb is let go; clicks, keys and wheel steps
    // end their movement at once.
    if (!m_Slider->isSliderDown()) Apply();
  });
  connect(m_Slider, &QSlider::sliderReleased, this, &CBrushPopupWnd::Apply);
}

CBrushPopupWnd::~CBrushPopupWnd() = default;

void CBrushPopupWnd::SetBrush(std::shared_ptr<CXBrush> brush) { m_Brush = std::move(brush); }

void CBrushPopupWnd::ShowPopup() {
  {
    const QSignalBlocker quiet(m_Slider);
    m_Slider->setValue(m_Brush ? m_Brush->GetRadius() : 1);
  }
  m_AppliedValue = m_Slider->value();
  m_Value->setNum(m_Brush ? m_Brush->GetRadius() : m_Slider->value());
  // The top-left corner at the pointer, also near the screen's edges.
  move(QCursor::pos());
  show();
  activateWindow();
  m_Slider->setFocus();
}

void CBrushPopupWnd::hideEvent(QHideEvent* event) {
  // Closed in the middle of a drag (Esc): the drag is dropped unapplied. The
  // slider never sees its button go up, and a slider left pressed would
  // apply no key or wheel step at the next opening.
  if (m_Slider->isSliderDown()) {
    const QSignalBlocker quiet(m_Slider);
    m_Slider->setSliderDown(false);
  }
  QWidget::hideEvent(event);
}

void CBrushPopupWnd::Apply() {
  if (!m_Brush || m_Slider->value() == m_AppliedValue) return;
  m_AppliedValue = m_Slider->value();
  m_Brush->SetRadius(m_AppliedValue);
}
