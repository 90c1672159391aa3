#include "dialogs/CBrushTextureParamTabDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MatImage.h"
#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"

namespace {

// The file name of a texture path, whichever separator it was written with.
std::string FileName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

CBrushTextureParamTabDialog::CBrushTextureParamTabDialog(std::shared_ptr<CXBrush> brush, Canvex* engine,
                                                         QWidget* parent)
    : QWidget(parent), m_Brush(std::move(brush)), m_Engine(engine) {
  setObjectName("CBrushTextureParamTabDialog");
  m_HadTexture = m_Brush->IsValidTexture();
  m_HadTextureRef = m_Brush->HasTextureRef();
  if (m_HadTextureRef) m_SavedPath = m_Brush->GetTexturePath();
  int index = 0;
  if (m_HadTexture) {
    // A texture from outside the folder has no entry: none is selected.
    index = m_Engine->GetBrushTextureIndex(FileName(m_SavedPath).c_str());
  }
  m_Use = new QCheckBox(QStringLiteral("テクスチャを使用する"), this);
  m_Use->setChecked(m_HadTexture);
  m_Files = new QComboBox(this);
  m_Files->setObjectName("TextureFileBox");
  for (const std::string& name : m_Engine->GetBrushTextureNames()) m_Files->addItem(QString::fromStdString(name));
  m_Files->setCurrentIndex(index < m_Files->count() ? index : -1);
  m_Files->setEnabled(m_HadTexture);
  auto* preview = new QGroupBox(QStringLiteral("プレビュー"), this);
  m_PictureLabel = new QLabel(preview);
  m_PictureLabel->setFixedSize(kPictureSize, kPictureSize);
  auto* inside = new QVBoxLayout(preview);
  inside->addWidget(m_PictureLabel, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(this);
  column->addWidget(m_Use);
  column->addWidget(m_Files, 0, Qt::AlignLeft);
  column->addWidget(preview);
  column->addStretch(1);
  m_Files->setMinimumWidth(160);
  ShowPicture();

  connect(m_Files, &QComboBox::activated, this, [this](int) { ApplySelected(); });
  connect(m_Use, &QCheckBox::clicked, this, &CBrushTextureParamTabDialog::OnUseClicked);
}

void CBrushTextureParamTabDialog::ApplySelected() {
  const int index = m_Files->currentIndex();
  if (index >= 0) {
    char path[4096] = {};
    m_Engine->GetBrushTexturePath(path, sizeof path, index);
    // A picture the brush refused (its alert told why) is not the brush's:
    // kept, the brush list would name it and it would be refused again with
    // the same alert at every start.
    if (!m_Brush->AddTexture(path) && !m_Brush->IsValidTexture()) m_Brush->DeleteTexture();
  }
  // The tab shows what the brush holds: a refused picture leaves it none.
  m_Use->setChecked(m_Brush->IsValidTexture());
  // The list stays open even then: ticking the box again would only offer the
  // refused file (or none), so another one is chosen from the list.
  m_Files->setEnabled(true);
  ShowPicture();
  emit TextureChanged();
}

void CBrushTextureParamTabDialog::OnUseClicked(bool checked) {
  if (checked) {
    ApplySelected();
    return;
  }
  m_Brush->DeleteTexture();
  m_Files->setEnabled(false);
  ShowPicture();
  emit TextureChanged();
}

void CBrushTextureParamTabDialog::ShowPicture() {
  m_Picture = QImage();
  const int index = m_Files->currentIndex();
  if (m_Use->isChecked() && index >= 0) {
    char path[4096] = {};
    m_Engine->GetBrushTexturePath(path, sizeof path, index);
    cv::Mat img;
    try {
      img = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
      img.release();  // a damaged file shows nothing
    }
    if (!img.empty()) {
      cv::Mat scaled;
      cv::resize(img, scaled, cv::Size(kPictureSize, kPictureSize), 0, 0, cv::INTER_NEAREST);
      m_Picture = MatToQImage(scaled);
    }
  }
  if (m_Picture.isNull()) {
    m_PictureLabel->clear();
  } else {
    m_PictureLabel->setPixmap(QPixmap::fromImage(m_Picture));
  }
}

void CBrushTextureParamTabDialog::Restore() {
  // A texture that did not load stays the brush's; it is loaded again only
  // when the tab changed it, so a Cancel neither drops it nor repeats its alert.
  if (!m_HadTextureRef)
    m_Brush->DeleteTexture();
  else if (!m_Brush->HasTextureRef() || m_Brush->GetTexturePath() != m_SavedPath)
    m_Brush->AddTexture(m_SavedPath.c_str());
}
