#include "FillDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "OkCancelButtons.h"
#include "PixelColour.h"
#include "canvex/Canvex.h"

namespace {

// The opacity field: up to three digits with a value of 0 to 100, empty
// counting as 0. Anything else beeps and leaves the field as it was.
class OpacitySpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& text, int&) const override {
    bool digits = text.size() <= 3;
    for (QChar c : text) digits = digits && c >= '0' && c <= '9';
    if (digits && text.toInt() <= 100) return QValidator::Acceptable;
    QApplication::beep();
    return QValidator::Invalid;
  }
  int valueFromText(const QString& text) const override { return text.toInt(); }
  void fixup(QString& text) const override {
    if (text.isEmpty()) text = "0";
  }
};

}  // namespace

FillDialog::FillDialog(Canvex* engine, FloodtintParams* params, QWidget* parent)
    : QDialog(parent), m_Engine(engine), m_Params(params), m_Colour(params->colour) {
  setWindowTitle(QStringLiteral("塗りつぶし"));

  m_Source = new QComboBox(this);
  m_Source->addItem(QStringLiteral("現在の選択色"));
  m_Source->addItem(QStringLiteral("色選択"));
  m_Source->setCurrentIndex(0);
  OnSourceChanged(0);
  connect(m_Source, &QComboBox::currentIndexChanged, this, &FillDialog::OnSourceChanged);
  connect(m_Source, &QComboBox::activated, this, &FillDialog::OnSourceActivated);

  m_Opacity = new OpacitySpinBox(this);
  m_Opacity->setRange(0, 100);
  m_Opacity->setValue(100);
  m_Opacity->setAlignment(Qt::AlignRight);

  auto* colourBox = new QGroupBox(QStringLiteral("色"), this);
  (new QVBoxLayout(colourBox))->addWidget(m_Source);
  auto* blendBox = new QGroupBox(QStringLiteral("合成"), this);
  auto* blendRow = new QHBoxLayout(blendBox);
  blendRow->addWidget(new QLabel(QStringLiteral("不透明度:"), this));
  blendRow->addWidget(m_Opacity);
  blendRow->addStretch();

  const OkCancelButtons buttons = AddOkCancelButtons(this);
  m_Ok = buttons.ok;
  m_Cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(colourBox);
  layout->addWidget(blendBox);
  layout->addWidget(buttons.box);
}

void FillDialog::OnSourceChanged(int index) {
  // The current colour is read again each time it is chosen.
  if (index == 0 && m_Engine != nullptr) m_Colour = m_Engine->GetSelectFGColor();
}

void FillDialog::OnSourceActivated(int index) {
  // The colour choice asks every time it is picked, also when it is picked
  // again to change the colour it gave.
  if (index != 1) return;
  const QColor chosen =
      QColorDialog::getColor(PixelToQColor(m_Colour), this, QStringLiteral("色選択"));
  if (chosen.isValid()) {
    m_Colour = QColorToPixel(chosen);
    m_HasChosenColour = true;
  } else if (!m_HasChosenColour) {
    // Nothing chosen yet: the fill keeps the current colour, and says so.
    m_Source->setCurrentIndex(0);
  }
}

void FillDialog::accept() {
  m_Opacity->interpretText();
  m_Params->colour = m_Colour;
  m_Params->opacity = m_Opacity->value();
  QDialog::accept();
}
