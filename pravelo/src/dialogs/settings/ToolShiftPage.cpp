#include "dialogs/settings/ToolShiftPage.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/CanvexConfig.h"
#include "canvex/ICXTool.h"
#include "dialogs/settings/KeyCaptureEdit.h"

void CXConfig_ToolShift::Create(QWidget* area, const ConfigDialogParams& params) {
  SetParams(params);
  QWidget* root = nullptr;
  QVBoxLayout* layout = AddPageRoot(area, &root);
  SetRoot(root);
  auto* time_row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("ツールシフトタイム"), Root());
  m_Time = new QLineEdit(Root());
  m_Time->setObjectName("toolShiftTime");
  m_Time->setAlignment(Qt::AlignRight);
  m_Time->setFixedWidth(90);
  // Milliseconds within the tool-shift range (digits only: never negative).
  m_Time->setValidator(new QIntValidator(CX_TOOLSHIFT_TIME_RANGE.min, CX_TOOLSHIFT_TIME_RANGE.max, m_Time));
  m_Time->setText(QString::number(params.engine->GetCXConfig()->toolshift_time));
  label->setBuddy(m_Time);
  time_row->addWidget(label);
  time_row->addWidget(m_Time);
  time_row->addStretch(1);
  layout->addLayout(time_row);

  // The tools group by group, in the tool palette's order.
  std::vector<Row> rows;
  Canvex* engine = params.engine;
  for (int g = 0; g < engine->GetSizeOfToolGroup(); ++g) {
    const CXToolGroup* group = engine->GetToolGroupAtIndex(g);
    for (int t = 0; group != nullptr && t < group->GetToolSize(); ++t) {
      char display[256], name[256];
      if (!group->GetDisplayName(t, display) || !group->GetToolName(t, name)) continue;
      if (display[0] == '\0' || name[0] == '\0') continue;
      rows.push_back({name, QString::fromUtf8(display)});
    }
  }
  BuildList(layout, new CToolShiftKeyEdit(Root()), rows);
}

void CXConfig_ToolShift::Apply() {
  KeyBindingPage::Apply();
  // An empty box is 0 ms. The validator lets a number past the range stand
  // while it is being typed; such a number is not applied.
  const QString text = m_Time->text().trimmed();
  bool ok = true;
  const qlonglong ms = text.isEmpty() ? 0 : text.toLongLong(&ok);
  if (ok && CX_TOOLSHIFT_TIME_RANGE.Contains(ms)) {
    Params().engine->GetCXConfig()->toolshift_time = static_cast<unsigned>(ms);
  }
}
