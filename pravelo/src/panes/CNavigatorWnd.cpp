#include "panes/CNavigatorWnd.h"

#include <cmath>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QWheelEvent>

#include "WheelZoom.h"
#include "WholeRedraw.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/ActiveDocumentFollower.h"
#include "panes/CPreviewFrame.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CHoverBitmapButton.h"
#include "widgets/StripBackground.h"

namespace {

constexpr int kStripHeight = 26;
constexpr int kZoomHeight = 40;
constexpr int kButton = 24;
constexpr int kItemHeight = 12;  // the zoom control's label and number box

// The pane's body: its size is what the pane opens with when first docked.
class NavigatorBody : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(220, 240); }
};

struct ButtonSpec {
  CViewCtrlPane::ButtonId id;
  int x;
  const char* image;
  const char* tip;
};
const ButtonSpec kButtons[] = {
    {CViewCtrlPane::kTurnLeft, 0, "view_turn_left", "左回転"},
    {CViewCtrlPane::kTurnRight, 25, "view_turn_right", "右回転"},
    {CViewCtrlPane::kMirrorH, 50, "view_mirror_h", "左右反転"},
    {CViewCtrlPane::kMirrorV, 75, "view_mirror_v", "上下反転"},
};

}  // namespace

CViewCtrlPane::CViewCtrlPane(Canvex* engine, QWidget* parent) : QWidget(parent) {
  SetStripBackground(this);
  for (const ButtonSpec& b : kButtons) {
    auto* button = new CHoverBitmapButton(this);
    const QString base = QStringLiteral(":/icons/%1").arg(QLatin1String(b.image));
    button->LoadHoverBitmaps(base + ".png", base + "_hover.png", base + "_pressed.png");
    button->setGeometry(b.x, 0, kButton, kButton);
    button->setToolTip(QString::fromUtf8(b.tip));
    button->setObjectName(QLatin1String(b.image));
    connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { OnCommand(id); });
    m_Buttons[b.id - 1] = button;
  }
  m_Follower =
      std::make_unique<ActiveDocumentFollower>(engine, this, [this](const std::shared_ptr<ImgFile>&) {
        ShowMirrorFlags();
      });
  ShowMirrorFlags();
}

CViewCtrlPane::~CViewCtrlPane() { m_Follower.reset(); }

void CViewCtrlPane::ShowMirrorFlags() {
  const std::shared_ptr<ImgFile>& file = m_Follower ? m_Follower->File() : nullptr;
  Button(kMirrorH)->SetCheckedState(file && file->IsSidewend());
  Button(kMirrorV)->SetCheckedState(file && file->IsTopwend());
}

// Mirror changes arrive on the GUI thread (a command, this strip).
void CViewCtrlPane::OnChangeViewFlipH(double flipped) { Button(kMirrorH)->SetCheckedState(flipped != 0.0); }

void CViewCtrlPane::OnChangeViewFlipV(double flipped) { Button(kMirrorV)->SetCheckedState(flipped != 0.0); }

void CViewCtrlPane::OnCommand(ButtonId id) {
  const std::shared_ptr<ImgFile> file = m_Follower->File();
  if (!file || !file->IsInit()) return;
  // A turn lands on a multiple of 45 degrees: the rotation truncated to
  // whole degrees, rounded down to one, then one step on (the document wraps
  // the angle into 0 to 360).
  const int r45 = static_cast<int>(std::trunc(file->GetSpindial())) / 45 * 45;
  switch (id) {
    case kTurnLeft: file->SetViewRot(r45 + 45); break;
    case kTurnRight: file->SetViewRot(r45 - 45); break;
    case kMirrorH: file->SetViewFlipH(!file->IsSidewend()); break;
    case kMirrorV: file->SetViewFlipV(!file->IsTopwend()); break;
  }
  PushWholeRedraw(*file);
}

CFileSizeScroll::CFileSizeScroll(Canvex* engine, QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  m_Slider = new CEditSliderCtrl(this);
  m_Slider->setObjectName("ZoomSlider");
  m_Slider->SetLabelText(QStringLiteral("表示サイズ"));
  m_Slider->SetRange(kMinZoom, kMaxZoom);
  m_Follower = std::make_unique<ActiveDocumentFollower>(
      engine, this, [this](const std::shared_ptr<ImgFile>&) { ShowZoom(); });
  ShowZoom();
  connect(m_Slider, &CEditSliderCtrl::Scrolled, this, &CFileSizeScroll::OnScrolled);
}

CFileSizeScroll::~CFileSizeScroll() { m_Follower.reset(); }

void CFileSizeScroll::ShowZoom() {
  const std::shared_ptr<ImgFile>& file = m_Follower->File();
  const bool shown = file && file->IsInit();
  // Without a document the control does nothing, so it shows no zoom
  // either (not the last closed document's: no number, the handle at the
  // start) and takes no input, as the rest of the pane.
  m_Slider->setEnabled(shown);
  if (shown) {
    m_Slider->SetValue(file->GetViewSize());
  } else {
    m_Slider->SetValue(kMinZoom);
    m_Slider->NumberBox()->clear();
  }
}

// The zoom changes on the GUI thread (the wheel, the slider itself).
void CFileSizeScroll::OnChangeViewSize(int percent) {
  if (m_Slider->GetValue() != percent) m_Slider->SetValue(percent);
}

void CFileSizeScroll::OnScrolled(int code, int value) {
  const std::shared_ptr<ImgFile>& file = m_Follower->File();
  if (code != CEditSliderCtrl::TB_THUMBTRACK || !file || !file->IsInit()) return;
  if (value == file->GetViewSize()) return;
  file->SetViewSize(value);
  PushWholeRedraw(*file);
}

void CFileSizeScroll::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A fifth of the room for the label, two thirds for the slider, the rest
  // for the number; the label and the number never narrower than their text.
  const int x = std::max(0, width() - CEditSliderCtrl::kButtonWidth * 2);
  // Measured in the font the texts get at this height, not the one they have now.
  const QFontMetrics metrics(m_Slider->ItemFont(kItemHeight));
  const int label_w = std::max(int(x * 0.2), metrics.horizontalAdvance(m_Slider->Label()->text()) + 4);
  const int edit_w = std::max(int(x * 0.15), metrics.horizontalAdvance(QStringLiteral("3200")) + 10);
  m_Slider->SetItemSize(label_w, kItemHeight, std::max(0, x - label_w - edit_w), height(), edit_w, kItemHeight);
  m_Slider->setGeometry(0, 0, width(), height());
}

CNavigatorWnd::CNavigatorWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("ナビゲーター"), parent) {
  setObjectName("CNavigatorWnd");
  m_Body = new NavigatorBody(this);
  m_Ctrl = new CViewCtrlPane(engine, m_Body);
  m_Preview = new CPreviewFrame(engine, m_Body);
  m_Preview->setObjectName("CPreviewFrame");
  m_Zoom = new CFileSizeScroll(engine, m_Body);
  m_Zoom->setObjectName("CFileSizeScroll");
  m_Body->setMinimumSize(4 * (kButton + 1), kStripHeight + kZoomHeight + 40);
  // Wheel turns over the strip and the preview zoom the canvas; the zoom
  // control's slider keeps its own.
  for (QWidget* w : {m_Body, static_cast<QWidget*>(m_Ctrl), static_cast<QWidget*>(m_Preview)}) {
    w->installEventFilter(this);
  }
  setWidget(m_Body);
}

bool CNavigatorWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Body && event->type() == QEvent::Resize) Layout();
  if (event->type() == QEvent::Wheel && (watched == m_Body || watched == m_Ctrl || watched == m_Preview)) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (m_ForwardWheel && IsZoomWheel(*wheel)) m_ForwardWheel(wheel->angleDelta().y() > 0);
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

void CNavigatorWnd::Layout() {
  const int W = m_Body->width(), H = m_Body->height();
  m_Ctrl->setGeometry(0, 0, W, kStripHeight);
  m_Preview->setGeometry(0, kStripHeight, W, std::max(0, H - kStripHeight - kZoomHeight));
  m_Zoom->setGeometry(0, H - kZoomHeight, W, kZoomHeight);
}
