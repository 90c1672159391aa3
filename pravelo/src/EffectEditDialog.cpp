#include "EffectEditDialog.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "AppEngine.h"
#include "canvex/IEffect.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"

namespace {

// A slider that reports the end of a change: the mouse button let go, or a
// navigation key released (auto-repeat ends with one release).
class EffectTrackbar : public QSlider {
 public:
  explicit EffectTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
  std::function<void()> m_OnTrackEnd;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_OnTrackEnd) m_OnTrackEnd();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    QSlider::keyReleaseEvent(event);
    if (event->isAutoRepeat() || !m_OnTrackEnd) return;
    switch (event->key()) {
      case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        m_OnTrackEnd();
        break;
      default: break;
    }
  }
};

constexpr int kButtonLeft = 247;  // 165 dialog units
constexpr int kButtonWidth = 75;  // 50 dialog units
constexpr int kButtonHeight = 23;  // 14 dialog units

}  // namespace

CX_EffectEditDialog::~CX_EffectEditDialog() = default;

int CX_EffectEditDialog::CreateDialogBox(HINSTANCE hInst, HWND hParent, std::shared_ptr<ImgFile> pFile,
                                         IEffect* pEffect) {
  m_Sliders.clear();
  m_RowCount = 0;
  m_NextCtrlId = 0;
  m_ProgStep = 10;
  if (pEffect == nullptr) {
    char text[128];
    std::snprintf(text, sizeof text, "IEffectEditDialog::CreateDialogBox() error code %d", 0);
    OutputError::Alert(text);
    return kFailed;
  }
  m_Instance = hInst;
  m_File = std::move(pFile);
  m_Effect = pEffect;

  // Keys typed here belong to the dialog, not to the engine's shortcuts: an
  // undo from the key map would take away the entry the effect is applying.
  KeyHookPause key_pause;
  QDialog dialog(static_cast<QWidget*>(hParent));
  dialog.setObjectName("EffectEditDialog");
  dialog.setWindowTitle(QStringLiteral("EffectEditDialog"));
  dialog.setFixedSize(kDialogWidth, kDialogHeight);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName("ok");
  ok->setGeometry(kButtonLeft, 11, kButtonWidth, kButtonHeight);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dialog);
  cancel->setObjectName("cancel");
  cancel->setGeometry(kButtonLeft, 39, kButtonWidth, kButtonHeight);
  m_Progress = new QProgressBar(&dialog);
  m_Progress->setObjectName("progress");
  m_Progress->setTextVisible(false);
  m_Progress->setRange(0, 100);
  m_Progress->setValue(0);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  m_Dialog = &dialog;
  PlaceProgressBar();

  // The effect adds its sliders, then shows the result of the initial values.
  m_Effect->SetEditDialog(this);
  m_Effect->Edit(m_File);
  const int code = dialog.exec();

  m_Sliders.clear();
  m_Progress = nullptr;
  m_Dialog = nullptr;
  m_Effect = nullptr;
  m_File.reset();
  return code == QDialog::Accepted ? kOK : kCancel;
}

void CX_EffectEditDialog::AddTrackbar(const char* name, int min, int max, int set, int* change) {
  if (m_Dialog == nullptr) return;
  const int id = m_NextCtrlId;
  const int top = kRowPitch * m_RowCount + 5;
  auto* label = new QLabel(QString::fromUtf8(name ? name : ""), m_Dialog);
  label->setGeometry(5, top, 95, 20);
  label->setProperty("controlId", id + 4);
  auto* value = new QLabel(QString::number(set), m_Dialog);
  value->setGeometry(135, top, 50, 20);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setProperty("controlId", id + 8);
  auto* slider = new EffectTrackbar(m_Dialog);
  slider->setGeometry(5, top + 20, 190, 20);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setProperty("controlId", id);
  slider->setRange(min, max);
  slider->setValue(set);
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(value), static_cast<QWidget*>(slider)}) {
    w->show();
  }
  m_Sliders.push_back({id, slider, label, value, change});
  // The effect's integer is written only once the user moves the slider.
  const SliderRecord record = m_Sliders.back();
  QObject::connect(slider, &QSlider::valueChanged, m_Dialog,
                   [this, record](int position) { OnSliderMoved(record, position); });
  slider->m_OnTrackEnd = [this] { OnTrackEnded(); };
  m_NextCtrlId += 3;
  ++m_RowCount;
  PlaceProgressBar();
}

void CX_EffectEditDialog::OnSliderMoved(const SliderRecord& record, int position) {
  if (record.target) *record.target = position;
  record.value->setText(QString::number(position));
}

void CX_EffectEditDialog::OnTrackEnded() {
  if (m_Effect) m_Effect->Edit(m_File);
}

void CX_EffectEditDialog::PlaceProgressBar() {
  if (m_Dialog == nullptr || m_Progress == nullptr) return;
  // More rows than the dialog holds push the bar (and the dialog) down.
  const int top = std::max(kProgressTop, kRowPitch * m_RowCount + 5);
  m_Progress->setGeometry(0, top, kDialogWidth - 2, kProgressHeight);
  m_Dialog->setFixedSize(kDialogWidth, std::max(kDialogHeight, top + kProgressHeight));
}

void CX_EffectEditDialog::SetProgRange(int min, int max) {
  if (m_Progress == nullptr) return;
  const int old = m_Progress->value();
  m_Progress->setRange(min, std::max(min, max));
  SetProgPos(old);  // a position outside the new range moves to its nearer end
}

void CX_EffectEditDialog::SetProgStep(int step) { m_ProgStep = step; }

void CX_EffectEditDialog::ProgStepIt() {
  if (m_Progress == nullptr) return;
  // Past either end the bar starts over from the other.
  int pos = m_Progress->value() + m_ProgStep;
  if (pos > m_Progress->maximum()) pos = m_Progress->minimum();
  if (pos < m_Progress->minimum()) pos = m_Progress->maximum();
  SetProgPos(pos);
}

void CX_EffectEditDialog::SetProgPos(int pos) {
  if (m_Progress == nullptr) return;
  m_Progress->setValue(std::clamp(pos, m_Progress->minimum(), m_Progress->maximum()));
  // The effect works on the GUI thread: paint now, not after it returns.
  if (m_Progress->isVisible()) m_Progress->repaint();
}
