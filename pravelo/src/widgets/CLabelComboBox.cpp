#include "widgets/CLabelComboBox.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>

#include "widgets/StripBackground.h"

CLabelComboBox::CLabelComboBox(QWidget* parent) : QWidget(parent) {
  SetStripBackground(this);
  m_Label = new QLabel(this);
  m_Combo = new QComboBox(this);
  m_Combo->setEditable(false);
  connect(m_Combo, &QComboBox::activated, this, &CLabelComboBox::OnActivated);
}

void CLabelComboBox::SetItemSize(int label_width, int label_height, int combo_width, int combo_height) {
  m_LabelWidth = label_width;
  m_LabelHeight = label_height;
  m_ComboWidth = combo_width;
  m_ComboHeight = combo_height;
  // Only the label takes the small font; the list keeps the normal one.
  QFont f = font();
  f.setPixelSize(std::max(1, m_LabelHeight - 2));
  m_Label->setFont(f);
  // The opened list shows as many rows as fit in the height asked for.
  const int row = std::max(1, m_Combo->sizeHint().height());
  m_Combo->setMaxVisibleItems(std::max(1, (m_ComboHeight - row) / row));
  updateGeometry();
  Layout();
}

void CLabelComboBox::SetLabelText(const QString& text) { m_Label->setText(text); }

QSize CLabelComboBox::sizeHint() const {
  return QSize(m_LabelWidth + m_ComboWidth, std::max(m_LabelHeight, m_Combo->sizeHint().height()));
}

void CLabelComboBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void CLabelComboBox::Layout() {
  const int h = height();
  m_Label->setGeometry(0, (h - m_LabelHeight) / 2, m_LabelWidth, m_LabelHeight);
  // The closed list is as high as its selection field.
  const int field = m_Combo->sizeHint().height();
  m_Combo->setGeometry(m_LabelWidth, (h - field) / 2, m_ComboWidth, field);
}

void CLabelComboBox::OnActivated(int index) {
  if (index < 0 || m_pValue == nullptr) return;
  *m_pValue = index;
}
