#include "dialogs/settings/InputRevisePage.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "canvex/Canvex.h"
#include "widgets/CLabelComboBox.h"

CXConfig_InputRevise::~CXConfig_InputRevise() { delete m_Root; }

void CXConfig_InputRevise::Create(QWidget* area, const ConfigDialogParams& params) {
  m_Params = params;
  QVBoxLayout* layout = AddPageRoot(area, &m_Root);
  m_Combo = new CLabelComboBox(m_Root);
  // The label in the dialog font's 12 pixels; the list 300 wide, opening to 200.
  m_Combo->SetItemSize(90, 14, 300, 200);
  m_Combo->SetLabelText(QStringLiteral("入力補正"));
  m_Index = params.engine->SetInputReviseComboBox(m_Names);
  for (const std::string& name : m_Names) m_Combo->ComboBox()->addItem(QString::fromStdString(name));
  m_Combo->ComboBox()->setCurrentIndex(m_Index);
  m_Combo->BindValue(&m_Index);
  layout->addWidget(m_Combo, 0, Qt::AlignLeft);
  layout->addStretch(1);
}

void CXConfig_InputRevise::Apply() {
  // Nothing shown (a configured name that no smoothing has): nothing chosen.
  if (m_Index < 0 || m_Index >= static_cast<int>(m_Names.size())) return;
  m_Params.engine->SelectInputRevise(m_Names[m_Index].c_str());
}
