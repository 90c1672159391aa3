/*
 * Draws the stroke into an image and paints from that image. A new selection in the bound group
 * goes through ShowBrush, which moves the brush listener and redraws; changes to the brush itself
 * and resizes go straight to Redraw. Painting only copies the stored image.
 */
#include "panes/CBrushPreviewFrame.h"

#include <QPainter>

#include "MatImage.h"
#include "canvex/CXBrush.h"

// Redraws the stroke whenever the shown brush changes.
class CBrushPreviewFrame::BrushListener : public CXBrushEventListener {
 public:
  explicit BrushListener(CBrushPreviewFrame* strip) : m_Strip(strip) {}
  void OnChangeBrushRadius(int, int) override { m_Strip->Redraw(); }
  void OnChangeBrushOrgRadius(int, int) override { m_Strip->Redraw(); }
  void OnChangeBrushHardness() override { m_Strip->Redraw(); }
  void OnChangeBrushParam() override { m_Strip->Redraw(); }

 private:
  CBrushPreviewFrame* m_Strip;
};

CBrushPreviewFrame::CBrushPreviewFrame(QWidget* parent)
    : QWidget(parent), m_BrushListener(std::make_unique<BrushListener>(this)) {
  setObjectName("CBrushPreviewFrame");
  // Qt doesn't erase the background for this widget, so paintEvent has to cover the whole area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CBrushPreviewFrame::~CBrushPreviewFrame() {
  if (m_Group) m_Group->DeleteEventListener(this);
  if (m_Brush) m_Brush->DeleteEventListener(m_BrushListener.get());
}

void CBrushPreviewFrame::BindGroup(std::shared_ptr<CXBrushGroup> group) {
  if (m_Group) m_Group->DeleteEventListener(this);
  m_Group = std::move(group);
  if (m_Group) m_Group->AddEventListener(this);
  // With no group this passes null, which also drops the listener on the brush shown before.
  ShowBrush(m_Group ? m_Group->GetSelectBrush() : nullptr);
}

void CBrushPreviewFrame::OnChangeSelectBrush(std::shared_ptr<CXBrush> new_brush, std::shared_ptr<CXBrush>) {
  ShowBrush(std::move(new_brush));
}

// The group binding stays as it is, so a later selection in a bound group replaces a brush shown
// directly.
void CBrushPreviewFrame::ShowBrush(std::shared_ptr<CXBrush> brush) {
  if (m_Brush) m_Brush->DeleteEventListener(m_BrushListener.get());
  m_Brush = std::move(brush);
  if (m_Brush) m_Brush->AddEventListener(m_BrushListener.get());
  Redraw();
}

void CBrushPreviewFrame::Redraw() {
  if (width() <= 0 || height() <= 0) {
    m_Picture = QImage();
    return;
  }
  // OpenCV takes rows before columns, hence height first; the white fill is what remains when
  // there is no brush.
  cv::Mat img(height(), width(), CV_8UC3, cv::Scalar(255, 255, 255));
  if (m_Brush) m_Brush->DrawBrushPreview(img);
  m_Picture = MatToQImage(img);
  update();
}

void CBrushPreviewFrame::resizeEvent(QResizeEvent*) { Redraw(); }

void CBrushPreviewFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_Picture.isNull())
    painter.fillRect(rect(), Qt::white);
  else
    painter.drawImage(0, 0, m_Picture);
}
