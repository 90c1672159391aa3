/*
 * Builds the form, fills it from a list of size templates and turns the typed texts into a new
 * document. The text fields hold the state: ApplyTemplate writes them, ClampField and TurnTo
 * adjust them after a user's edit or click, and accept() reads them back through ToPixelSize. The
 * Qt signals connected to these handlers come from user actions and not from setters, so code that
 * fills a field does not set them off. The engine is used again in accept(), so it has to outlive
 * the dialog.
 */
#include "NewFileDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "AppFolders.h"
#include "OkCancelButtons.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

NewFileDialog::NewFileDialog(Canvex* engine, const std::string& template_path, QWidget* parent)
    : QDialog(parent), m_Engine(engine) {
  setWindowTitle(QStringLiteral("新規作成"));
  setObjectName("CreateNewFile");
  // Digits and one dot: a template's "%f" text stays editable, and inches
  // and millimetres may have a fraction.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*(\\.[0-9]*)?"), this);

  m_Templates = new QComboBox(this);
  // Sized by the width a name usually takes, not by the longest: a long
  // name in the file pushed the dialog, and its buttons, past the screen.
  m_Templates->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_Templates->setMinimumContentsLength(16);
  m_Width = new QLineEdit(this);
  m_Height = new QLineEdit(this);
  m_Resolution = new QLineEdit(this);
  // The pattern also matches an empty field or a lone dot, so accept() still has to cope with text
  // that holds no number.
  for (QLineEdit* e : {m_Width, m_Height, m_Resolution}) e->setValidator(digits);
  m_Unit = new QComboBox(this);
  // The order matters: the index goes to ToPixelSize as the unit, and a template's unit selects an
  // entry by it.
  m_Unit->addItems({"pixel", "inch", "mm"});
  m_Background = new QComboBox(this);
  m_Background->addItems({QStringLiteral("白"), QStringLiteral("黒"), QStringLiteral("透明")});
  m_Portrait = new QRadioButton(QStringLiteral("縦"), this);
  m_Landscape = new QRadioButton(QStringLiteral("横"), this);

  auto* sizeBox = new QGroupBox(QStringLiteral("サイズ"), this);
  auto* sizeForm = new QFormLayout(sizeBox);
  sizeForm->addRow(QStringLiteral("既定サイズ:"), m_Templates);
  sizeForm->addRow(QStringLiteral("幅:"), m_Width);
  auto* heightRow = new QHBoxLayout;
  heightRow->addWidget(m_Height);
  heightRow->addWidget(m_Unit);
  sizeForm->addRow(QStringLiteral("高さ:"), heightRow);
  auto* resRow = new QHBoxLayout;
  resRow->addWidget(m_Resolution);
  resRow->addWidget(new QLabel("dpi", this));
  sizeForm->addRow(QStringLiteral("解像度:"), resRow);

  auto* orientBox = new QGroupBox(QStringLiteral("向き"), this);
  auto* orientRow = new QHBoxLayout(orientBox);
  orientRow->addWidget(m_Portrait);
  orientRow->addWidget(m_Landscape);

  auto* fileBox = new QGroupBox(QStringLiteral("ファイル設定"), this);
  auto* fileForm = new QFormLayout(fileBox);
  fileForm->addRow(QStringLiteral("背景色:"), m_Background);

  const OkCancelButtons buttons = AddOkCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sizeBox);
  layout->addWidget(orientBox);
  layout->addWidget(fileBox);
  layout->addWidget(buttons.box);

  m_TemplateList = LoadSizeTemplates(template_path, ShippedSizeTemplateFile(engine->GetFolders()));
  for (const auto& t : m_TemplateList) m_Templates->addItem(QString::fromStdString(t.name));
  if (!m_TemplateList.empty()) {
    // Selecting an entry in code emits no activated signal, so the first template is applied by
    // hand.
    m_Templates->setCurrentIndex(0);
    ApplyTemplate(0);
  }
  connect(m_Templates, &QComboBox::activated, this, &NewFileDialog::ApplyTemplate);
  connect(m_Width, &QLineEdit::textEdited, this, [this] { ClampField(m_Width); });
  connect(m_Height, &QLineEdit::textEdited, this, [this] { ClampField(m_Height); });
  connect(m_Portrait, &QRadioButton::clicked, this, [this] { TurnTo(false); });
  connect(m_Landscape, &QRadioButton::clicked, this, [this] { TurnTo(true); });
}

void NewFileDialog::ApplyTemplate(int index) {
  if (index < 0 || index >= static_cast<int>(m_TemplateList.size())) return;
  const SizeTemplate& t = m_TemplateList[index];
  // Prints a dot whatever the locale, which the validator and ClampField rely on; 210 becomes
  // "210.000000".
  m_Width->setText(QString::asprintf("%f", t.width));
  m_Height->setText(QString::asprintf("%f", t.height));
  m_Unit->setCurrentIndex(t.unit);
  m_Resolution->setText(QString::number(t.resolution));
  // A template wider than tall is a landscape one: "横" shows it, and "縦"
  // turns it upright.
  (t.width > t.height ? m_Landscape : m_Portrait)->setChecked(true);
}

// Looks at the whole part alone: "12000.5" becomes "10000", while "10000.5" stays. An empty field
// or ".5" gives no whole number and is left as it is.
void NewFileDialog::ClampField(QLineEdit* edit) {
  bool ok = false;
  const int dot = edit->text().indexOf('.');
  const long long v = (dot < 0 ? edit->text() : edit->text().left(dot)).toLongLong(&ok);
  if (ok && v > 10000) edit->setText("10000");
}

void NewFileDialog::TurnTo(bool landscape) {
  // Only a size of the other shape is turned: a second click on the button
  // already checked leaves the page as the button says.
  const auto w = SizeFieldNumber(m_Width->text().toStdString());
  const auto h = SizeFieldNumber(m_Height->text().toStdString());
  // A 210 by 297 page turned to landscape is swapped, and a second click finds 297 >= 210 and
  // returns. A square page fits both, and a field without a number stops the turn.
  if (!w || !h || (landscape ? *w >= *h : *w <= *h)) return;
  // The texts trade places, not the parsed numbers, so the digits stay as typed.
  const QString old_width = m_Width->text();
  m_Width->setText(m_Height->text());
  m_Height->setText(old_width);
}

// Both refusals return before QDialog::accept(), which keeps the dialog open, with m_LastError set
// even when the box is off.
void NewFileDialog::accept() {
  std::string error;
  const auto size = ToPixelSize(m_Width->text().toStdString(), m_Height->text().toStdString(),
                                m_Unit->currentIndex(), m_Resolution->text().toStdString(), &error);
  if (!size) {
    m_LastError = QString::fromStdString(error);
    if (m_ShowErrors) QMessageBox::warning(this, windowTitle(), m_LastError);
    return;
  }
  static const TskPixel32 kColors[] = {{0xFFFFFFFFu}, {0xFF000000u}, {0x00000000u}};
  // kColors follows the order of m_Background's entries; the clamp turns index -1, a box with no
  // selection, into white.
  const int bg = std::clamp(m_Background->currentIndex(), 0, 2);
  m_Created = m_Engine->CreateNewFile(size->width, size->height, &kColors[bg]);
  if (!m_Created) {
    m_LastError = QStringLiteral("画像を作成できませんでした。");
    if (m_ShowErrors) QMessageBox::warning(this, windowTitle(), m_LastError);
    return;
  }
  m_LastError.clear();
  QDialog::accept();
}
