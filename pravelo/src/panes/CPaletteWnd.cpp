#include "panes/CPaletteWnd.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "canvex/Canvex.h"
#include "panes/CNewPaletteColorDialog.h"
#include "panes/CPaletteFrame.h"
#include "widgets/CHoverBitmapButton.h"
#include "widgets/StripBackground.h"

namespace {

constexpr int kButton = 24;
constexpr int kStripWidth = 80;
constexpr int kGridTop = 28;

// The pane's body: its size is what the pane opens with when first docked.
class PaletteBody : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(250, 200); }
};

}  // namespace

CPaletteCtrlPane::CPaletteCtrlPane(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  SetStripBackground(this);
  m_Register = new CHoverBitmapButton(this);
  m_Register->setObjectName("RegisterColour");
  m_Register->LoadHoverBitmaps(":/icons/palette_add.png", ":/icons/palette_add_hover.png",
                               ":/icons/palette_add_pressed.png");
  m_Register->setGeometry(0, 0, kButton, kButton);
  m_Register->setToolTip(QStringLiteral("色登録"));
  m_Delete = new CHoverBitmapButton(this);
  m_Delete->setObjectName("DeleteColour");
  m_Delete->LoadHoverBitmaps(":/icons/palette_delete.png", ":/icons/palette_delete_hover.png",
                             ":/icons/palette_delete_pressed.png");
  m_Delete->setGeometry(kButton + 1, 0, kButton, kButton);
  m_Delete->setToolTip(QStringLiteral("色削除"));
  connect(m_Register, &QAbstractButton::clicked, this, &CPaletteCtrlPane::OnRegister);
  connect(m_Delete, &QAbstractButton::clicked, this, &CPaletteCtrlPane::OnDelete);
}

void CPaletteCtrlPane::OnRegister() {
  auto* dialog = new CNewPaletteColorDialog(m_Engine, m_Engine->GetSelectFGColor(), this);
  dialog->show();
}

void CPaletteCtrlPane::OnDelete() {
  // With no colour selected the palette deletes nothing.
  if (m_Palette) m_Palette->DeleteColor(m_Palette->GetSelectColorIndex());
}

CPaletteWnd::CPaletteWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("パレット"), parent), m_Engine(engine) {
  setObjectName("CPaletteWnd");
  m_Body = new PaletteBody(this);
  m_List = new QComboBox(m_Body);
  m_List->setObjectName("PaletteList");
  // Chosen with the mouse only: holding the keyboard after a choice, the list
  // took the painter's next shortcut letter (h, v, b) as the start of a
  // palette name to jump to, and the space bar of a pan as a request to open.
  m_List->setFocusPolicy(Qt::NoFocus);
  m_Ctrl = new CPaletteCtrlPane(engine, m_Body);
  m_Frame = new CPaletteFrame(engine, m_Body);
  m_Frame->setObjectName("CPaletteFrame");
  m_Body->installEventFilter(this);
  m_List->installEventFilter(this);
  m_Body->setMinimumSize(kStripWidth + 40, kGridTop + CPaletteFrame::kCell * 2);
  setWidget(m_Body);
  connect(m_List, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) m_Engine->SetSelectPalette(index);
  });

  m_Engine->AddCXPaletteMGEventListener(this);
  FillList();
  m_List->setCurrentIndex(m_List->count() > 0 ? 0 : -1);
  m_Engine->SetSelectPalette(0);
}

CPaletteWnd::~CPaletteWnd() { m_Engine->DeleteCXPaletteMGEventListener(this); }

void CPaletteWnd::FillList() {
  const QSignalBlocker block(m_List);
  m_List->clear();
  for (const std::string& name : m_Engine->GetPaletteNames()) m_List->addItem(QString::fromStdString(name));
  m_List->setCurrentIndex(-1);
}

void CPaletteWnd::OnAddPalette(CXPalette_Ptr) { FillList(); }

void CPaletteWnd::OnDeletePalette(CXPalette_Ptr) { FillList(); }

void CPaletteWnd::OnChangeSelectPalette(CXPalette_Ptr selected, CXPalette_Ptr) {
  m_Frame->SetPalette(selected);
  m_Ctrl->SetPalette(selected);
}

bool CPaletteWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Body && event->type() == QEvent::Resize) Layout();
  if (watched == m_List && event->type() == QEvent::Wheel) {
    // The closed list would take the turn as a choice of the next palette:
    // a turn meant for the chips, a little off, switched the palette.
    m_Frame->TakeWheel(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

void CPaletteWnd::Layout() {
  const int cx = m_Body->width(), cy = m_Body->height();
  const int a = cx >= 240 ? 160 : cx - kStripWidth;
  const int list_h = std::min(kGridTop - 2, std::max(20, m_List->sizeHint().height()));
  m_List->setGeometry(cx - a, 2, std::max(0, a), list_h);
  m_Ctrl->setGeometry(0, 0, kStripWidth, kButton);
  m_Frame->setGeometry(0, kGridTop, cx, std::max(0, cy - kGridTop));
}

void CPaletteWnd::wheelEvent(QWheelEvent* event) {
  // Wheel turns over the strip come here (the list's, through the filter):
  // they scroll the grid.
  m_Frame->TakeWheel(event);
}
