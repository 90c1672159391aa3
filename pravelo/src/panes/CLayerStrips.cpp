/*
 * Implements the strips around the layer list: two show and change a property of the selected
 * layer, the third only forwards its buttons to the row list. Engine and document notices are
 * queued to the GUI thread, where Follow switches documents and Refresh reads the selected layer
 * afresh. An opacity edit spans several calls: OnScrolled opens one pending handle and previews
 * through it, and Commit records or discards it. Whatever ends the edit, including a change of
 * layer or document, must go through Commit.
 */
#include "panes/CLayerStrips.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QSlider>

#include "canvex/Canvex.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "panes/CLayerFrame.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CHoverBitmapButton.h"
#include "widgets/StripBackground.h"

namespace {

constexpr int kButton = 24;

// The icon name is a stem: "lock_alpha" loads lock_alpha.png, lock_alpha_hover.png and
// lock_alpha_pressed.png. The parent widget owns the button.
CHoverBitmapButton* MakeButton(QWidget* parent, const char* name, const QString& icon, const QString& tip) {
  auto* button = new CHoverBitmapButton(parent);
  button->setObjectName(name);
  button->LoadHoverBitmaps(":/icons/" + icon + ".png", ":/icons/" + icon + "_hover.png",
                           ":/icons/" + icon + "_pressed.png");
  button->setToolTip(tip);
  button->resize(kButton, kButton);
  return button;
}

}  // namespace

// ---- following the active document

CLayerFollower::CLayerFollower(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  // Only registers. Each derived constructor calls Follow as its last step, because Refresh uses
  // widgets that do not exist yet at this point.
  m_Engine->AddEventListener(this);
}

CLayerFollower::~CLayerFollower() {
  m_Engine->DeleteEventListener(this);
  if (m_File) m_File->DeleteEventListener(this);
}

std::shared_ptr<IImgLayer> CLayerFollower::SelectedLayer() const {
  return m_File ? m_File->GetSelectLayer().lock() : nullptr;
}

void CLayerFollower::Follow() {
  std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile();
  if (file != m_File) {
    // Runs while m_File is still the old document, so an open edit is finished before the switch.
    // When the document is unchanged, only the refresh below happens.
    LeaveFile();
    if (m_File) m_File->DeleteEventListener(this);
    m_File = std::move(file);
    if (m_File) m_File->AddEventListener(this);
  }
  Refresh();
}

// Queued even when called on the GUI thread, so the work starts after the notifying call has
// returned. Follow asks the engine for the active document instead of using the notice's
// arguments, so several queued notices all end at the current state.
void CLayerFollower::PostFollow() {
  QPointer<CLayerFollower> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->Follow();
      },
      Qt::QueuedConnection);
}

void CLayerFollower::PostRefresh() {
  QPointer<CLayerFollower> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->Refresh();
      },
      Qt::QueuedConnection);
}

void CLayerFollower::OnChangeActiveFile(std::shared_ptr<ImgFile>, std::shared_ptr<ImgFile>) { PostFollow(); }
void CLayerFollower::OnChangeSelectLayer(std::weak_ptr<IImgLayer>) { PostRefresh(); }
void CLayerFollower::OnAddUndoHandle(ImgFileHandle*) { PostRefresh(); }
void CLayerFollower::OnUndoImgFileHandle(ImgFileHandle*) { PostRefresh(); }
void CLayerFollower::OnRedoImgFileHandle(ImgFileHandle*) { PostRefresh(); }

// ---- the opacity control

CLayerAlphaEdit::CLayerAlphaEdit(Canvex* engine, QWidget* parent) : CLayerFollower(engine, parent) {
  setObjectName("CLayerAlphaEdit");
  SetStripBackground(this);
  m_Slider = new CEditSliderCtrl(this);
  m_Slider->setObjectName("LayerOpacity");
  m_Slider->SetLabelText(QStringLiteral("不透明度"));
  m_Slider->SetRange(0, 100);
  m_OpacityWatch.edit = this;
  connect(m_Slider, &CEditSliderCtrl::Scrolled, this, &CLayerAlphaEdit::OnScrolled);
  connect(m_Slider->NumberBox(), &QLineEdit::editingFinished, this, &CLayerAlphaEdit::Commit);
  // A step is a change of its own, also while the number box has the focus.
  connect(m_Slider->StepDownButton(), &QAbstractButton::clicked, this, &CLayerAlphaEdit::Commit);
  connect(m_Slider->StepUpButton(), &QAbstractButton::clicked, this, &CLayerAlphaEdit::Commit);
  Follow();
}

// The open edit is committed here, while this class's members and the base's document are still
// alive. The watch is a member of this object, so the layer must drop its address before it goes.
CLayerAlphaEdit::~CLayerAlphaEdit() {
  LeaveFile();
  WatchLayer(nullptr);
}

// The preview in OnScrolled may land here too; the refresh it posts leaves the slider alone while
// an edit of the same layer is pending.
void CLayerAlphaEdit::OpacityWatch::OnChangeLayerOpacity(int) { edit->PostRefresh(); }

// Moves the opacity listener from the old layer to the new one, or just removes it for null. The
// early return keeps repeated refreshes from registering it twice. m_Watched is weak, so the watch
// keeps no deleted layer alive, and a layer already gone needs no unregistering.
void CLayerAlphaEdit::WatchLayer(const std::shared_ptr<IImgLayer>& layer) {
  std::shared_ptr<IImgLayer> watched = m_Watched.lock();
  if (watched == layer) return;
  if (watched) watched->DeleteEventListener(&m_OpacityWatch);
  m_Watched = layer;
  if (layer) layer->AddEventLilstener(&m_OpacityWatch);
}

void CLayerAlphaEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int x = std::max(0, width() - 84);
  constexpr int kLabelHeight = 14;
  // The label's font follows its height: measure the text in that font.
  m_Slider->SetItemSize(static_cast<int>(x * 0.2), kLabelHeight, 1, height(), 1, 18);
  const QLabel* label = m_Slider->Label();
  // With a width of 284, x is 200: the label gets at least 40, the number box at least 30 and the
  // slider what is left, never under 20. Text that needs more room widens its own part at the
  // slider's expense; "1000" is one digit longer than the largest value.
  const int label_w = std::max(static_cast<int>(x * 0.2), label->fontMetrics().horizontalAdvance(label->text()) + 4);
  const int edit_w = std::max(static_cast<int>(x * 0.15), m_Slider->NumberBox()->fontMetrics().horizontalAdvance("1000"));
  const int slider_w = std::max(20, x - label_w - edit_w);
  m_Slider->SetItemSize(label_w, kLabelHeight, slider_w, height(), edit_w, 18);
  m_Slider->setGeometry(rect());
}

void CLayerAlphaEdit::Refresh() {
  std::shared_ptr<IImgLayer> layer = SelectedLayer();
  WatchLayer(layer);
  if (m_Pending) {
    if (m_Pending->m_EditLayer.lock() == layer) return;  // the user is moving it
    // Another layer was selected (a button does not take the focus from
    // the number box): the value goes to the layer it was typed for, and
    // the next one typed to the selected layer.
    Commit();
  }
  m_Slider->setEnabled(layer != nullptr);
  if (!layer) return;
  // Rounded to the nearest percent: an opacity of 127/255 gives 49.8 and shows as 50, the value
  // that produced that byte in OnScrolled.
  const int percent = static_cast<int>(layer->m_Opacity * 100 + 0.5);
  if (percent == m_Slider->GetValue()) return;
  // A Scrolled signal raised while SetValue runs is ignored by OnScrolled; otherwise merely
  // showing a value would start an edit.
  m_Showing = true;
  m_Slider->SetValue(percent);
  m_Showing = false;
}

void CLayerAlphaEdit::OnScrolled(int code, int value) {
  if (m_Showing) return;
  std::shared_ptr<IImgLayer> layer = SelectedLayer();
  if (!layer || !File()) return;
  // One handle serves the whole gesture, so a drag becomes a single history entry. The document is
  // kept with it, so Commit records in the one where the edit began.
  if (!m_Pending) {
    m_Pending = static_cast<ChangeLayerOpacityHandle*>(File()->CreateImgFileHandle(IFH_CHANGE_LAYER_OPACITY));
    if (!m_Pending) return;
    m_Pending->SetEditLayer(layer);
    m_PendingFile = File();
  }
  // The layer shows the value at once; nothing is recorded yet.
  const auto byte = static_cast<unsigned char>(std::clamp(value, 0, 100) * 255 / 100);
  m_Pending->SetChangeOpacity(byte);
  // Previews by calling the handle directly; DoImgFileHandle is left to Commit. Back at the
  // starting byte, Undo restores the layer instead.
  if (byte != m_Pending->m_OldOpacity)
    m_Pending->Do(m_PendingFile);
  else
    m_Pending->Undo(m_PendingFile);
  // A thumb drag and typing in the number box record when they end.
  const bool dragging = m_Slider->Slider()->isSliderDown();
  const bool typing = m_Slider->NumberBox()->hasFocus();
  // A tracking notice with neither the thumb held nor the box focused commits at once, as does
  // every other code.
  if (!(code == CEditSliderCtrl::TB_THUMBTRACK && (dragging || typing))) Commit();
}

void CLayerAlphaEdit::Commit() {
  // Taken out of the members first, so a further Commit, such as Enter followed by loss of focus,
  // finds nothing pending and returns.
  ChangeLayerOpacityHandle* pending = std::exchange(m_Pending, nullptr);
  std::shared_ptr<ImgFile> file = std::move(m_PendingFile);
  m_PendingFile.reset();
  if (!pending) return;
  // The value ended where it began: the layer is restored and the handle released, leaving no
  // history entry.
  if (pending->m_ChangeOpacity == pending->m_OldOpacity) {
    pending->Undo(file);
    file->ReleaseImgFileHandle(pending);
    return;
  }
  file->DoImgFileHandle(pending);
}

void CLayerAlphaEdit::LeaveFile() { Commit(); }

// ---- the opacity-protection strip

CLayerLockState::CLayerLockState(Canvex* engine, QWidget* parent) : CLayerFollower(engine, parent) {
  setObjectName("CLayerLockState");
  SetStripBackground(this);
  m_Label = new QLabel(QStringLiteral("ロック:"), this);
  m_Toggle = MakeButton(this, "LockAlpha", QStringLiteral("lock_alpha"), QStringLiteral("不透明度保護"));
  connect(m_Toggle, &QAbstractButton::clicked, this, &CLayerLockState::OnToggle);
  Follow();
}

void CLayerLockState::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int y = (height() - kButton) / 2;
  m_Label->setGeometry(5, y, 60, kButton);
  m_Toggle->move(70, y);
}

void CLayerLockState::Refresh() {
  // The cast gives null for a group as well as for no selection; both show the button unchecked
  // and disabled.
  auto plain = std::dynamic_pointer_cast<ImgLayer>(SelectedLayer());
  m_Toggle->SetCheckedState(plain && plain->IsLockPixelAlpha());
  m_Toggle->setEnabled(plain != nullptr);
}

// The flag is set without a history handle, so no undo notice would update the button; hence the
// direct Refresh. The signal tells listeners that the document changed.
void CLayerLockState::OnToggle() {
  auto plain = std::dynamic_pointer_cast<ImgLayer>(SelectedLayer());
  if (!plain) return;
  plain->SetLockPixelAlpha(!plain->IsLockPixelAlpha());
  Refresh();
  if (File()) emit SavedFlagChanged(File());
}

// ---- the buttons

CLayerCtrl::CLayerCtrl(CLayerFrame* frame, QWidget* parent) : QWidget(parent) {
  setObjectName("CLayerCtrl");
  SetStripBackground(this);
  m_New = MakeButton(this, "NewLayer", QStringLiteral("layer_new"), QStringLiteral("新規レイヤー作成"));
  m_NewGroup = MakeButton(this, "NewLayerGroup", QStringLiteral("layer_group_new"),
                          QStringLiteral("新規レイヤーグループ作成"));
  m_Delete = MakeButton(this, "DeleteLayer", QStringLiteral("layer_delete"), QStringLiteral("選択レイヤー削除"));
  m_New->move(3, 3);
  m_NewGroup->move(3 + kButton + 2, 3);
  m_Delete->move(3 + 2 * (kButton + 2), 3);
  connect(m_New, &QAbstractButton::clicked, frame, &CLayerFrame::NewLayer);
  connect(m_NewGroup, &QAbstractButton::clicked, frame, &CLayerFrame::NewLayerGroup);
  connect(m_Delete, &QAbstractButton::clicked, frame, &CLayerFrame::DeleteSelectedLayer);
}
