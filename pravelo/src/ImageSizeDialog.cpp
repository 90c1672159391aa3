/*
 * Builds the form, keeps the two sides in proportion while the user types, and checks the result
 * on OK. Both size fields are free text read through LeadingNumber, so typing is never blocked and
 * a bad size is caught only in accept. The proportion comes from the starting size, not from the
 * fields, so rounding does not build up over many edits. The parameters stay untouched until both
 * sides have passed.
 */
#include "ImageSizeDialog.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "OkCancelButtons.h"

namespace {

struct Interpolation {
  const char* text;
  int code;  // OpenCV's
};

// The order here is the combo box's order, and accept turns the chosen index back into a code
// through this table.
constexpr Interpolation kInterpolations[] = {
    {"ニアレストネイバー", 0},
    {"バイリニア", 1},
    {"ピクセル領域による補間", 3},
    {"バイキュービック", 2},
};
// An index into the table, not a code: entry 3 is bicubic, whose code is 2.
constexpr int kDefaultInterpolation = 3;

// The decimal number the text starts with (after blanks and a sign), 0 when
// it starts with none; far too large numbers stop at the int range.
long long LeadingNumber(const QLineEdit* edit) {
  const QByteArray text = edit->text().toLatin1();
  const long long v = std::strtoll(text.constData(), nullptr, 10);
  return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v);
}

}  // namespace

ImageSizeDialog::ImageSizeDialog(DpisetParams* params, QWidget* parent)
    : QDialog(parent), m_Params(params), m_StartWidth(params->width), m_StartHeight(params->height) {
  setWindowTitle(QStringLiteral("画像解像度変更"));
  setObjectName("Dpiset");

  m_Width = new QLineEdit(QString::number(m_StartWidth), this);
  m_Height = new QLineEdit(QString::number(m_StartHeight), this);
  m_KeepAspect = new QCheckBox(QStringLiteral("縦横比を固定"), this);
  m_Interpolation = new QComboBox(this);
  for (const Interpolation& i : kInterpolations) m_Interpolation->addItem(QString::fromUtf8(i.text));
  m_Interpolation->setCurrentIndex(kDefaultInterpolation);
  m_KeepAspect->setChecked(true);
  // Connected after the starting texts are in, so they follow nothing.
  connect(m_Width, &QLineEdit::textChanged, this,
          [this] { FollowSide(m_Width, m_Height, m_StartWidth, m_StartHeight); });
  connect(m_Height, &QLineEdit::textChanged, this,
          [this] { FollowSide(m_Height, m_Width, m_StartHeight, m_StartWidth); });

  auto* sizeBox = new QGroupBox(QStringLiteral("解像度"), this);
  auto* grid = new QGridLayout(sizeBox);
  grid->addWidget(new QLabel(QStringLiteral("幅:"), this), 0, 0);
  grid->addWidget(m_Width, 0, 1);
  grid->addWidget(new QLabel("pixel", this), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("高さ:"), this), 1, 0);
  grid->addWidget(m_Height, 1, 1);
  grid->addWidget(new QLabel("pixel", this), 1, 2);
  grid->addWidget(m_KeepAspect, 2, 0, 1, 3);

  auto* methodBox = new QGroupBox(QStringLiteral("補正方法"), this);
  (new QVBoxLayout(methodBox))->addWidget(m_Interpolation);

  const OkCancelButtons buttons = AddOkCancelButtons(this);
  m_Ok = buttons.ok;
  m_Cancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sizeBox);
  layout->addWidget(methodBox);
  layout->addWidget(buttons.box);
}

// Scales from the starting size and drops the fraction: with 800 x 600 at the start, a typed width
// of 401 gives 300.75, so the height becomes 300. A starting side of 0 would divide by zero, so
// nothing follows then.
void ImageSizeDialog::FollowSide(QLineEdit* typed, QLineEdit* other, int typed_start, int other_start) {
  if (!m_KeepAspect->isChecked() || m_Writing || typed_start <= 0) return;
  double v = std::trunc(static_cast<double>(LeadingNumber(typed)) / typed_start * other_start);
  // Clamped while still a double, because casting a value outside the int range is undefined.
  v = v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v);
  // setText emits textChanged at once, which calls this method for the other side. Without the
  // flag the 300 above would come back as a width of 400 and overwrite the typed 401.
  m_Writing = true;
  other->setText(QString::number(static_cast<int>(v)));
  m_Writing = false;
}

void ImageSizeDialog::accept() {
  // An empty field or one without a leading number reads as 0 and is refused below.
  const long long w = LeadingNumber(m_Width);
  const long long h = LeadingNumber(m_Height);
  if (w < 1 || h < 1 || w > kDpisetMaxSide || h > kDpisetMaxSide) {
    m_LastError = QStringLiteral("画像サイズは 1 から %1 までです").arg(kDpisetMaxSide);
    QMessageBox::warning(this, windowTitle(), m_LastError);
    return;
  }
  m_LastError.clear();
  m_Params->width = static_cast<int>(w);
  m_Params->height = static_cast<int>(h);
  const int index = m_Interpolation->currentIndex();
  // The combo box reports -1 when nothing is selected; the default entry then stands in.
  m_Params->interpolation = kInterpolations[index < 0 ? kDefaultInterpolation : index].code;
  QDialog::accept();
}
