/*
 * Puts a preview and two parameter tabs around one shared brush. The tabs write to the brush
 * themselves, so accepting needs no code here; only rejecting has work to do, which it leaves to
 * each tab's Restore.
 */
#include "dialogs/CCXEMBrushEditDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "OkCancelButtons.h"
#include "canvex/CXBrush.h"
#include "dialogs/CBrushBaseParamTabDialog.h"
#include "dialogs/CBrushTextureParamTabDialog.h"
#include "panes/CBrushPreviewFrame.h"

CCXEMBrushEditDialog::CCXEMBrushEditDialog(std::shared_ptr<CXBrush> brush, Canvex* engine, QWidget* parent)
    : QDialog(parent), m_Brush(std::move(brush)) {
  setObjectName("CCXEMBrushEditDialog");
  setWindowTitle(QStringLiteral("BrushEdit"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* preview_box = new QGroupBox(QStringLiteral("プレビュー"), this);
  m_Preview = new CBrushPreviewFrame(preview_box);
  m_Preview->setFixedSize(kPreviewWidth, kPreviewHeight);
  auto* preview_layout = new QVBoxLayout(preview_box);
  preview_layout->addWidget(m_Preview, 0, Qt::AlignCenter);

  m_Tabs = new QTabWidget(this);
  // Each tab captures the brush's state in its constructor, so both are built before the user can
  // change anything.
  m_Base = new CBrushBaseParamTabDialog(m_Brush, m_Tabs);
  m_Texture = new CBrushTextureParamTabDialog(m_Brush, engine, m_Tabs);
  m_Tabs->addTab(m_Base, QStringLiteral("基本"));
  m_Tabs->addTab(m_Texture, QStringLiteral("テクスチャ"));

  auto* column = new QVBoxLayout(this);
  column->addWidget(preview_box);
  column->addWidget(m_Tabs, 1);
  const OkCancelButtons buttons = AddOkCancelButtons(this);
  column->addWidget(buttons.box);

  m_Preview->ShowBrush(m_Brush);
}

CCXEMBrushEditDialog::~CCXEMBrushEditDialog() = default;

// QDialog also comes here for Esc and the window's close button. The tabs restore first, while the
// dialog is still open, since closing it leads to its deletion.
void CCXEMBrushEditDialog::reject() {
  m_Base->Restore();
  m_Texture->Restore();
  QDialog::reject();
}
