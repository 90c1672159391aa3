#include "EffectEditDialog.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QWheelEvent>

#include "AppEngine.h"
#include "BackgroundJob.h"
#include "canvex/IEffect.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"

namespace {

// A slider that reports the end of a change: the mouse button let go, a
// navigation key released (auto-repeat ends with one release), or a turn of
// the wheel that moved it.
class EffectTrackbar : public QSlider {
 public:
  explicit EffectTrackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
  std::function<void()> m_OnTrackEnd;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const int before = value();
    QSlider::wheelEvent(event);
    if (value() != before && m_OnTrackEnd) m_OnTrackEnd();
  }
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

// The dialog window: OK, Cancel, Escape and the close button go through the
// effect run, which ends the window once no Edit runs.
class EffectDialogWindow : public QDialog {
 public:
  using QDialog::QDialog;
  static constexpr int kEditFailed = -1;  // exec's result after a failed Edit
  std::function<void(bool accepted)> m_OnEnd;
  void End(bool accepted) { QDialog::done(accepted ? Accepted : Rejected); }
  void EndFailed() { QDialog::done(kEditFailed); }

  void accept() override { m_OnEnd(true); }
  void reject() override { m_OnEnd(false); }
};

constexpr int kButtonLeft = 247;  // 165 dialog units
constexpr int kButtonWidth = 75;  // 50 dialog units
constexpr int kButtonHeight = 23;  // 14 dialog units

bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

CX_EffectEditDialog::CX_EffectEditDialog() : m_Job(std::make_unique<BackgroundJob>()) {}

CX_EffectEditDialog::~CX_EffectEditDialog() = default;

int CX_EffectEditDialog::CreateDialogBox(HINSTANCE hInst, HWND hParent, std::shared_ptr<ImgFile> pFile,
                                         IEffect* pEffect) {
  m_Sliders.clear();
  m_RowCount = 0;
  m_NextCtrlId = 0;
  m_EditAgain = false;
  m_EditFailed = false;
  m_After = After::kNothing;
  {
    std::lock_guard<std::mutex> g(m_ProgMutex);
    m_Prog = Progress{};
  }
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
  EffectDialogWindow dialog(static_cast<QWidget*>(hParent));
  dialog.setObjectName("EffectEditDialog");
  dialog.setWindowTitle(m_Caption.isEmpty() ? QStringLiteral("エフェクト") : m_Caption);
  dialog.setFixedSize(kDialogWidth, kDialogHeight);
  dialog.setProperty("applying", false);
  m_OK = new QPushButton(QStringLiteral("OK"), &dialog);
  m_OK->setObjectName("ok");
  m_OK->setGeometry(kButtonLeft, 11, kButtonWidth, kButtonHeight);
  m_OK->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dialog);
  cancel->setObjectName("cancel");
  cancel->setGeometry(kButtonLeft, 39, kButtonWidth, kButtonHeight);
  m_Progress = new QProgressBar(&dialog);
  m_Progress->setObjectName("progress");
  m_Progress->setTextVisible(false);
  ShowProgress();
  QObject::connect(m_OK, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.m_OnEnd = [this](bool accepted) { Finish(accepted ? After::kAccept : After::kReject); };
  QObject::connect(m_Job.get(), &BackgroundJob::progress, &dialog, [this] { ShowProgress(); });
  QObject::connect(m_Job.get(), &BackgroundJob::finished, &dialog, [this] { OnEditFinished(); });
  m_Dialog = &dialog;
  PlaceProgressBar();

  // The effect adds its sliders, then shows the result of the initial values.
  m_Effect->SetEditDialog(this);
  StartEdit();
  const int code = dialog.exec();
  // exec ends only once no Edit runs; this is the guard for any other path.
  m_Job->RequestStop();
  m_Job->WaitAndForget();

  m_Sliders.clear();
  m_Progress = nullptr;
  m_OK = nullptr;
  m_Dialog = nullptr;
  m_Effect = nullptr;
  m_File.reset();
  if (code == EffectDialogWindow::kEditFailed) return kFailed;
  return code == QDialog::Accepted ? kOK : kCancel;
}

void CX_EffectEditDialog::AddTrackbar(const char* name, int min, int max, int set, int* change) {
  if (!OnGuiThread() || m_Dialog == nullptr) return;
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
  // The effect's integer is written only once the user moves the slider.
  m_Sliders.push_back({id, slider, label, value, change, set, false});
  const size_t row = m_Sliders.size() - 1;
  QObject::connect(slider, &QSlider::valueChanged, m_Dialog,
                   [this, row](int position) { OnSliderMoved(row, position); });
  slider->m_OnTrackEnd = [this] { OnTrackEnded(); };
  m_NextCtrlId += 3;
  ++m_RowCount;
  PlaceProgressBar();
}

void CX_EffectEditDialog::OnSliderMoved(size_t row, int position) {
  SliderRecord& record = m_Sliders[row];
  record.position = position;
  record.moved = true;
  record.value->setText(QString::number(position));
  // The running Edit reads the integers: they change once it has ended.
  if (!m_Job->IsRunning() && record.target) *record.target = position;
}

void CX_EffectEditDialog::WriteSliderValues() {
  for (const SliderRecord& r : m_Sliders) {
    if (r.target && r.moved) *r.target = r.position;
  }
}

void CX_EffectEditDialog::OnTrackEnded() {
  if (m_After != After::kNothing) return;
  if (m_Job->IsRunning()) {
    // The running Edit's values are out of date: stop it, then apply again.
    m_EditAgain = true;
    m_Job->RequestStop();
    return;
  }
  StartEdit();
}

void CX_EffectEditDialog::StartEdit() {
  WriteSliderValues();
  m_EditAgain = false;
  m_Dialog->setProperty("applying", true);
  IEffect* effect = m_Effect;
  std::shared_ptr<ImgFile> file = m_File;
  std::atomic<bool>& failed = m_EditFailed;
  m_Job->Start([effect, file, &failed](BackgroundJob&) {
    try {
      effect->Edit(file);
    } catch (...) {
      failed = true;
      throw;  // the job tells the user
    }
  });
}

void CX_EffectEditDialog::OnEditFinished() {
  m_Dialog->setProperty("applying", false);
  // What a failed Edit left is no result to keep or apply again.
  if (m_EditFailed) {
    static_cast<EffectDialogWindow*>(m_Dialog)->EndFailed();
  } else if (m_After == After::kAccept && m_EditAgain) {
    // OK came while the run a slider change had stopped was ending: what is
    // kept is the result of the values the dialog shows, not a stopped run.
    StartEdit();
  } else if (m_After != After::kNothing) {
    Finish(m_After);
  } else if (m_EditAgain) {
    StartEdit();
  }
}

void CX_EffectEditDialog::Finish(After after) {
  if (m_Job->IsRunning()) {
    // Cancel wins over an OK given while the Edit was still running.
    if (after == After::kReject) {
      m_After = After::kReject;
      m_Job->RequestStop();
    } else if (m_After == After::kNothing) {
      m_After = After::kAccept;
    }
    m_OK->setEnabled(false);
    // The dialog is ending: a value moved now would show but never apply.
    for (const SliderRecord& r : m_Sliders) r.slider->setEnabled(false);
    return;
  }
  static_cast<EffectDialogWindow*>(m_Dialog)->End(after == After::kAccept);
}

bool CX_EffectEditDialog::IsStopRequested() { return m_Job->StopRequested(); }

void CX_EffectEditDialog::PlaceProgressBar() {
  if (m_Dialog == nullptr || m_Progress == nullptr) return;
  // More rows than the dialog holds push the bar (and the dialog) down.
  const int top = std::max(kProgressTop, kRowPitch * m_RowCount + 5);
  m_Progress->setGeometry(0, top, kDialogWidth - 2, kProgressHeight);
  m_Dialog->setFixedSize(kDialogWidth, std::max(kDialogHeight, top + kProgressHeight));
}

void CX_EffectEditDialog::ChangeProgress(const std::function<void(Progress&)>& change) {
  int pos;
  {
    std::lock_guard<std::mutex> g(m_ProgMutex);
    change(m_Prog);
    pos = m_Prog.pos;
  }
  // Off the GUI thread the bar follows through the job's queued signal.
  if (OnGuiThread()) {
    ShowProgress();
  } else {
    m_Job->Progress(pos);
  }
}

void CX_EffectEditDialog::ShowProgress() {
  if (m_Progress == nullptr) return;
  Progress p;
  {
    std::lock_guard<std::mutex> g(m_ProgMutex);
    p = m_Prog;
  }
  m_Progress->setRange(p.min, p.max);
  m_Progress->setValue(p.pos);
}

void CX_EffectEditDialog::SetProgRange(int min, int max) {
  ChangeProgress([min, max](Progress& p) {
    p.min = min;
    p.max = std::max(min, max);
    p.pos = std::clamp(p.pos, p.min, p.max);  // a position outside moves to its nearer end
  });
}

void CX_EffectEditDialog::SetProgStep(int step) {
  ChangeProgress([step](Progress& p) { p.step = step; });
}

void CX_EffectEditDialog::ProgStepIt() {
  ChangeProgress([](Progress& p) {
    // Past either end the bar starts over from the other.
    int pos = p.pos + p.step;
    if (pos > p.max) pos = p.min;
    if (pos < p.min) pos = p.max;
    p.pos = pos;
  });
}

void CX_EffectEditDialog::SetProgPos(int pos) {
  ChangeProgress([pos](Progress& p) { p.pos = std::clamp(pos, p.min, p.max); });
}
