#include "dialogs/settings/EnvironmentPage.h"

#include <algorithm>

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

#include "canvex/Canvex.h"
#include "canvex/CanvexConfig.h"
#include "canvex/UpdateData.h"
#include "PixelColour.h"
#include "dialogs/settings/PropertyGrid.h"

CXConfig_Environment::~CXConfig_Environment() { delete m_Root; }

void CXConfig_Environment::Create(QWidget* area, const ConfigDialogParams& params) {
  m_Params = params;
  QVBoxLayout* layout = AddPageRoot(area, &m_Root);
  m_Grid = new PropertyGrid(m_Root);
  layout->addWidget(m_Grid);
  QTreeWidgetItem* group = m_Grid->AddGroup(QStringLiteral("環境設定"));
  // "Default" is the system's face colour of dialogs and buttons.
  m_Color = new ColorPropertyEdit(PixelToQColor(params.engine->GetEditWndBGColor()),
                                  QApplication::palette().color(QPalette::Button));
  m_Grid->AddProperty(group, QStringLiteral("エディットウィンドウ背景色"),
                      QStringLiteral("エディットウィンドウの背景色を指定する。"), m_Color);
  const unsigned history = params.engine->GetNumOfHistory();
  const CanvexConfigRange range = CX_NUM_OF_HISTORY_RANGE;
  m_History = new IntPropertyEdit(static_cast<int>(std::min(history, static_cast<unsigned>(range.max))),
                                  range.min, range.max);
  m_Grid->AddProperty(group, QStringLiteral("最大ヒストリ数"),
                      QStringLiteral("記憶しておく最大のヒストリの数を指定する。"), m_History);
}

void CXConfig_Environment::Apply() {
  Canvex* engine = m_Params.engine;
  // What is applied is the editors' new starting point: a value changed back
  // after 適用 (the old limit again) is a change too, or the page would show
  // it while the engine kept the applied one.
  if (m_Color->IsModified()) {
    engine->SetEditWndBGColor(QColorToPixel(m_Color->Color()));
    m_Color->SetUnmodified();
  }
  if (m_History->IsModified()) {
    // The spin box holds only values of the history range.
    engine->SetNumOfHistory(static_cast<unsigned>(m_History->Value()));
    m_History->SetUnmodified();
  }
  // Every view recomposes, with the new background.
  _UPDATE_DATA whole;
  whole.update_flag = UPDATE_FLAG_FILE;
  whole.whole_area = true;
  engine->PushUpdateDataToAllFile(&whole);
}
