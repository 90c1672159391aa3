#include "panes/CBrushSelectWnd.h"

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "canvex/Canvex.h"
#include "panes/CBrushPreviewFrame.h"
#include "panes/CBrushSelectFrame.h"

namespace {

// The pane's inside: docked first with room for four columns of cells and
// the group list beside its label.
class Body : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override {
    return QSize(4 * CBrushSelectFrame::kCellSize + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4, 400);
  }
};

}  // namespace

CBrushSelectWnd::CBrushSelectWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("ブラシ"), parent), m_Engine(engine) {
  setObjectName("CBrushSelectWnd");
  m_Body = new Body(this);
  m_Body->setAutoFillBackground(true);
  m_Body->setBackgroundRole(QPalette::Base);
  m_Label = new QLabel(QStringLiteral("レイヤーセット:"), m_Body);
  QFont font = m_Label->font();
  font.setPixelSize(12);
  m_Label->setFont(font);
  m_Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_GroupBox = new QComboBox(m_Body);
  m_GroupBox->setObjectName("BrushGroupBox");
  m_Grid = new CBrushSelectFrame(engine, m_Body);
  m_Preview = new CBrushPreviewFrame(m_Body);
  m_Body->installEventFilter(this);
  setWidget(m_Body);
  m_Body->setMinimumSize(120, 160);

  m_Engine->AddCXBrushMGEventListener(this);
  FillGroupBox();
  // Bind the grid and the strip to the engine's selected group as it
  // stands (the brush tool may have restored another group than the first).
  const int group = m_Engine->GetSelectBrushGroupIndex();
  if (group >= 0) m_Engine->SetSelectBrushGroup(group);
  connect(m_GroupBox, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    m_Engine->SetSelectBrushGroup(index);
    // A set never used before has no brush chosen: its first one is put in
    // hand, or the next stroke would be refused for want of a brush.
    if (m_Engine->GetSelectBrush() == nullptr && m_Engine->GetBrushSize() > 0) m_Engine->SetSelectBrush(0);
  });
}

CBrushSelectWnd::~CBrushSelectWnd() { m_Engine->DeleteCXBrushMGEventListener(this); }

void CBrushSelectWnd::FillGroupBox() {
  const QSignalBlocker quiet(m_GroupBox);
  m_GroupBox->clear();
  for (const std::string& name : m_Engine->GetBrushGroupNames()) m_GroupBox->addItem(QString::fromStdString(name));
  m_GroupBox->setCurrentIndex(m_Engine->GetSelectBrushGroupIndex());
}

void CBrushSelectWnd::OnChangeSelectBrushGroup(std::shared_ptr<CXBrushGroup> new_group,
                                               std::shared_ptr<CXBrushGroup>) {
  m_Grid->BindGroup(new_group);
  m_Preview->BindGroup(new_group);
  const QSignalBlocker quiet(m_GroupBox);
  m_GroupBox->setCurrentIndex(m_Engine->GetSelectBrushGroupIndex());
}

void CBrushSelectWnd::OnAddBrushGroup(std::shared_ptr<CXBrushGroup>) { FillGroupBox(); }

void CBrushSelectWnd::OnDeleteBrushGroup(std::shared_ptr<CXBrushGroup>) {
  // The manager removes the group after telling: refill once it is gone.
  QMetaObject::invokeMethod(this, [this] { FillGroupBox(); }, Qt::QueuedConnection);
}

void CBrushSelectWnd::Layout() {
  const int w = m_Body->width(), h = m_Body->height();
  // The list is 160 wide, less in a narrow pane, and leaves the label room.
  const int label_w = m_Label->fontMetrics().horizontalAdvance(m_Label->text()) + 4;
  const int combo_w = std::min(w > 239 ? 160 : std::max(0, w - 80), std::max(40, w - label_w - 8));
  const int combo_h = m_GroupBox->sizeHint().height();
  m_GroupBox->setGeometry(w - combo_w, 2, combo_w, combo_h);
  m_Label->setGeometry(4, 2, std::max(0, w - combo_w - 8), combo_h);
  const int top = combo_h + 6;
  m_Grid->setGeometry(0, top, w, std::max(0, h - top - kPreviewHeight));
  m_Preview->setGeometry(0, h - kPreviewHeight, w, kPreviewHeight);
}

bool CBrushSelectWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Body && event->type() == QEvent::Resize) Layout();
  return QDockWidget::eventFilter(watched, event);
}

void CBrushSelectWnd::wheelEvent(QWheelEvent* event) {
  // Turns over the label, the strip or the caption scroll the grid.
  m_Grid->TakeWheel(event);
}
