#include "panes/CNewPaletteColorDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "OkCancelButtons.h"
#include "canvex/Canvex.h"

CNewPaletteColorDialog::CNewPaletteColorDialog(Canvex* engine, TskPixel32 colour, QWidget* parent)
    : QDialog(parent), m_Engine(engine), m_Colour(colour) {
  m_KeyHookPause.emplace();
  setObjectName("CNewPaletteColorDialog");
  setWindowTitle(QStringLiteral("NewPaletteColor"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  m_Name = new QLineEdit(QStringLiteral("noname"), this);
  m_Name->setObjectName("NameEdit");
  m_Name->selectAll();
  const OkCancelButtons buttons = AddOkCancelButtons(this);
  m_Ok = buttons.ok;
  m_Cancel = buttons.cancel;

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("名前"), this));
  row->addWidget(m_Name, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons.box);
  setMinimumWidth(320);
}

void CNewPaletteColorDialog::accept() {
  // The engine keeps at most 255 bytes of the name, never half a character.
  m_Engine->AddColorToPalette(m_Name->text().toUtf8().constData(), m_Colour);
  QDialog::accept();
}

void CNewPaletteColorDialog::done(int result) {
  // Shortcuts work again as soon as the dialog is gone from the screen, not
  // only once its object is deleted.
  m_KeyHookPause.reset();
  QDialog::done(result);
}
