/*
 * Previews a layer's blend mode and opacity on the document itself, through two operation objects
 * that the dialog owns while it is open. Each edit sets the new value in its operation and calls
 * Do, or Undo when the value equals the old one. OK hands the operations to the document, whereas
 * Cancel and destruction undo and delete them. The document is held weakly, so every use locks it
 * first and copes with its being gone.
 */
#include "dialogs/CLayerStyleDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "AppEngine.h"
#include "OkCancelButtons.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ChangeLayerSynthFourCCHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/LayerSynthesizerMG.h"

CLayerStyleDialog::CLayerStyleDialog(std::shared_ptr<ImgLayer> layer, QWidget* parent)
    : QDialog(parent), m_Layer(std::move(layer)), m_File(m_Layer->GetParentFile()) {
  setObjectName("CLayerStyleDialog");
  setWindowTitle(QStringLiteral("レイヤースタイル"));
  m_KeyPause = std::make_unique<KeyHookPause>();  // the opacity is typed

  m_Mode = new QComboBox(this);
  m_Mode->setObjectName("BlendMode");
  for (const std::string& name : LayerSynthesizerMG::SetDrawModeComboBox())
    m_Mode->addItem(QString::fromStdString(name));
  m_InitialMode = LayerSynthesizerMG::GetLayerSynthIndex(m_Layer->GetLayerSynthFourCC());
  m_Mode->setCurrentIndex(m_InitialMode);

  m_Opacity = new QLineEdit(this);
  m_Opacity->setObjectName("Opacity");
  // The pattern limits the text to digits but lets through an empty field and numbers up to 99999;
  // the limit of 100 is enforced in OnOpacityEdited.
  m_Opacity->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), m_Opacity));
  m_Opacity->setMaxLength(5);
  m_Opacity->setFixedWidth(m_Opacity->fontMetrics().horizontalAdvance("00000") + 16);
  // Adding 0.5 before the cut rounds to the nearest percent: 0.996 gives 100.1 and shows as 100,
  // not 99.
  m_InitialPercent = static_cast<int>(m_Layer->m_Opacity * 100 + 0.5);
  m_LastValid = QString::number(m_InitialPercent);
  m_Opacity->setText(m_LastValid);

  auto* draw = new QGroupBox(QStringLiteral("描画"), this);
  auto* grid = new QGridLayout(draw);
  grid->addWidget(new QLabel(QStringLiteral("合成モード:"), draw), 0, 0);
  grid->addWidget(m_Mode, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("不透明度:"), draw), 1, 0);
  auto* opacity_row = new QHBoxLayout;
  opacity_row->addWidget(m_Opacity);
  opacity_row->addWidget(new QLabel(QStringLiteral("%"), draw));
  opacity_row->addStretch();
  grid->addLayout(opacity_row, 1, 1, 1, 2);

  OkCancelButtons buttons = AddOkCancelButtons(this);
  buttons.box->setOrientation(Qt::Vertical);
  m_Ok = buttons.ok;
  m_Cancel = buttons.cancel;
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(draw, 1);
  layout->addWidget(buttons.box, 0, Qt::AlignTop);

  // The two operations that show and finally record the values.
  if (std::shared_ptr<ImgFile> file = m_File.lock()) {
    // The operations are created but not yet given to DoImgFileHandle, so until accept they are
    // the dialog's to delete. Either may be null, and every use checks for that.
    m_OpacityOp = static_cast<ChangeLayerOpacityHandle*>(file->CreateImgFileHandle(IFH_CHANGE_LAYER_OPACITY));
    if (m_OpacityOp) m_OpacityOp->SetEditLayer(m_Layer);
    m_ModeOp = static_cast<ChangeLayerSynthFourCCHandle*>(file->CreateImgFileHandle(IFH_CHANGE_LAYER_SYNTH_FOURCC));
    if (m_ModeOp) m_ModeOp->SetEditLayer(m_Layer);
  }
  // Connected last, so that filling in the opening values above does not run the operations.
  connect(m_Opacity, &QLineEdit::textChanged, this, &CLayerStyleDialog::OnOpacityEdited);
  connect(m_Mode, &QComboBox::currentIndexChanged, this, &CLayerStyleDialog::OnModeChosen);
}

// A dialog that goes without OK or Cancel (its window closed with the
// program) puts the values back as Cancel does.
CLayerStyleDialog::~CLayerStyleDialog() { PutBack(); }

// Clearing the pointers makes a second call harmless, which happens when the destructor follows
// reject. If the document is gone, there is nothing to undo, but the operations are still deleted.
void CLayerStyleDialog::PutBack() {
  if (std::shared_ptr<ImgFile> file = m_File.lock()) {
    if (m_OpacityOp) m_OpacityOp->Undo(file);
    if (m_ModeOp) m_ModeOp->Undo(file);
  }
  delete std::exchange(m_OpacityOp, nullptr);
  delete std::exchange(m_ModeOp, nullptr);
}

void CLayerStyleDialog::OnOpacityEdited(const QString& text) {
  bool ok = false;
  const int value = text.isEmpty() ? 0 : text.toInt(&ok);
  // An empty field counts as 0, so the user can clear it and type anew; ok stays false in that
  // case and must not be read as a failure.
  if ((!text.isEmpty() && !ok) || value < 0 || value > 100) {
    QApplication::beep();
    // With signals blocked, setText does not call back, so the last accepted text is applied by
    // the direct call below. That call ends the recursion as long as the opening percentage lies
    // within 0 to 100.
    const QSignalBlocker block(m_Opacity);
    m_Opacity->setText(m_LastValid);
    OnOpacityEdited(m_LastValid);
    return;
  }
  m_LastValid = text;
  std::shared_ptr<ImgFile> file = m_File.lock();
  if (!m_OpacityOp || !file) return;
  // The layer shows the value; returning to the first value takes it back.
  m_OpacityOp->SetChangeOpacity(static_cast<unsigned char>(value * 255 / 100));
  // The stored opacities are compared, not the texts, so "050" and "50" act alike. The scaling
  // above rounds down: 50 gives 12750 / 100 = 127, and 100 gives 255.
  if (m_OpacityOp->m_ChangeOpacity != m_OpacityOp->m_OldOpacity)
    m_OpacityOp->Do(file);
  else
    m_OpacityOp->Undo(file);
}

void CLayerStyleDialog::OnModeChosen(int index) {
  std::shared_ptr<ImgFile> file = m_File.lock();
  // An index of -1 means that no mode is selected, and there is no code to look up for it.
  if (!m_ModeOp || !file || index < 0) return;
  m_ModeOp->SetChangeFourCC(static_cast<int>(LayerSynthesizerMG::GetLayerSynthFourCC(index)));
  if (m_ModeOp->m_ChangeFourCC != m_ModeOp->m_OldFourCC)
    m_ModeOp->Do(file);
  else
    m_ModeOp->Undo(file);
}

void CLayerStyleDialog::accept() {
  if (std::shared_ptr<ImgFile> file = m_File.lock()) {
    // The pointer is cleared as the operation is handed over, so PutBack in the destructor neither
    // undoes nor deletes what the document now has.
    if (m_OpacityOp) file->DoImgFileHandle(std::exchange(m_OpacityOp, nullptr));
    if (m_ModeOp) file->DoImgFileHandle(std::exchange(m_ModeOp, nullptr));
  }
  m_KeyPause.reset();
  QDialog::accept();
}

void CLayerStyleDialog::reject() {
  PutBack();
  // Ends the key pause now rather than whenever the dialog object is destroyed.
  m_KeyPause.reset();
  QDialog::reject();
}

