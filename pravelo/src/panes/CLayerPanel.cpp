/*
 * Lays out a row's boxes, builds its texts and thumbnail from the layer, and passes the layer's
 * notices on to the row list. The row is registered with its layer from constructor to destructor,
 * and each notice goes through PostRepaint, which touches nothing but the frame's event queue.
 * Thumbnails take a separate path: RenderThumbnail takes the layer-tree lock and
 * RenderLayerThumbnail samples the pixels, with no state of its own.
 */
#include "panes/CLayerPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMetaObject>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "panes/CLayerFrame.h"
#include "tesselkit/TskPixel32.h"

CLayerPanel::CLayerPanel(CLayerFrame* frame, std::shared_ptr<IImgLayer> layer)
    : m_Frame(frame), m_Layer(std::move(layer)) {
  m_Layer->AddEventLilstener(this);
}

// The layer has been given this row's raw address, so it must be taken back here. m_Layer is
// released only after this body, so the layer still exists for the call.
CLayerPanel::~CLayerPanel() { m_Layer->DeleteEventListener(this); }

bool CLayerPanel::IsGroup() const { return m_Layer->GetLayerType() == LAYER_TYPE_GROUP; }

bool CLayerPanel::IsOpen() const {
  return IsGroup() && static_cast<const ImgLayerGroup&>(*m_Layer).IsOpen();
}

// Worked example for a row at 0,0 of 200 x 43: the centre line is 21, so the eye starts at y 12
// and the thumbnail at y 1; mode and name are each 17 high, starting at 3 and 22, and 109 wide.
// The widths stop at 0 when a deep indent leaves no room.
void CLayerPanel::SetRowRect(const QRect& row) {
  m_Row = row;
  const int l = row.left(), t = row.top(), h = row.height(), c = t + h / 2;
  m_Visibility = QRect(l + 10, c - 9, 18, 18);
  m_Thumbnail = QRect(l + 38, c - 20, kThumbnailSize, kThumbnailSize);
  m_Mode = QRect(l + 88, t + 3, std::max(0, row.right() - 2 - (l + 88)), h / 2 - 4);
  m_Name = QRect(l + 88, t + h / 2 + 1, std::max(0, row.right() - 2 - (l + 88)), h / 2 - 4);
}

QString CLayerPanel::ModeText() const {
  char mode[LAYER_SYNTH_DISPLAY_NAME_SIZE];
  LayerSynthesizerMG::GetLayerSynthDisplayName(m_Layer->GetLayerSynthFourCC(), mode, sizeof mode);
  const int percent = static_cast<int>(m_Layer->m_Opacity * 100 + 0.5);
  return QStringLiteral("[%1] %2%").arg(QString::fromUtf8(mode)).arg(percent);
}

QString CLayerPanel::NameText() const {
  std::vector<char> name(static_cast<size_t>(m_Layer->GetNameSize()) + 1);
  m_Layer->GetName(name.data());
  return QString::fromUtf8(name.data());
}

void CLayerPanel::AdoptThumbnail(CLayerPanel& old) {
  m_Thumb = old.m_Thumb;
  m_ThumbDirty = old.m_ThumbDirty;
  m_RenderCount = old.m_RenderCount;
}

void CLayerPanel::RenderThumbnail() {
  // Cleared before the document is looked up: if that is gone, the old picture stays and the row
  // is not due again until it is marked dirty.
  m_ThumbDirty = false;
  ++m_RenderCount;
  std::shared_ptr<ImgFile> file = m_Layer->GetParentFile().lock();
  if (!file) return;
  const cv::Size size = file->GetImgSize();
  // The drawing thread writes the layer's image under the tree lock.
  const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);
  m_Thumb = RenderLayerThumbnail(*m_Layer, size.width, size.height, m_Frame->devicePixelRatioF());
}

void CLayerPanel::OnUpdateLayer() { PostRepaint(true); }
void CLayerPanel::OnChangeLayerName(const char*) { PostRepaint(false); }
void CLayerPanel::OnChangeLayerOpacity(int) { PostRepaint(false); }
void CLayerPanel::OnChangeLayerSynthFourCC(unsigned int) { PostRepaint(false); }

// The slot is found at run time by this string and these argument types. Renaming it or changing
// its parameters in CLayerFrame still compiles, but the notices no longer arrive.
void CLayerPanel::PostRepaint(bool pixels) {
  // Posted by name: Qt carries the arguments to the GUI thread, and the
  // notice is dropped if the frame is gone first. The layer's address is
  // only compared there, never followed.
  QMetaObject::invokeMethod(m_Frame, "OnLayerChangedPosted", Qt::QueuedConnection,
                            Q_ARG(qulonglong, reinterpret_cast<quintptr>(m_Layer.get())), Q_ARG(bool, pixels));
}

QImage RenderLayerThumbnail(const IImgLayer& layer, int canvas_width, int canvas_height, double dpr) {
  if (canvas_width <= 0 || canvas_height <= 0) return QImage();
  // Written as a negation so that a NaN ratio also becomes 1.
  if (!(dpr >= 1.0)) dpr = 1.0;
  // Device pixels: the pane's 40 x 40 at the screen's ratio.
  const int size = static_cast<int>(std::lround(CLayerPanel::kThumbnailSize * dpr));
  // The canvas fits the square with its aspect kept.
  const double scale = static_cast<double>(std::max(canvas_width, canvas_height)) / size;
  // A 1920 x 1080 canvas at ratio 1 has scale 48 and gives 40 x 23 (22.5 rounds up). The lower
  // bound of 1 keeps a very flat canvas, such as 4000 x 10, from getting height 0.
  const int w = std::clamp(static_cast<int>(std::lround(canvas_width / scale)), 1, size);
  const int h = std::clamp(static_cast<int>(std::lround(canvas_height / scale)), 1, size);
  const double sx = static_cast<double>(canvas_width) / w, sy = static_cast<double>(canvas_height) / h;
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return out;  // memory ran short: no thumbnail this time
  out.setDevicePixelRatio(dpr);
  const TskPixel32 grey = tskPixel32(100, 100, 100, 255), white = tskPixel32(255, 255, 255, 255);
  for (int i = 0; i < h; ++i) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(i));
    const int y = static_cast<int>(i * sy);
    // The checker's cells are 8 of the pane's pixels, whatever the ratio.
    const int ci = static_cast<int>(i / dpr);
    for (int j = 0; j < w; ++j) {
      TskPixel32 px;
      // Starts out transparent, so the checker shows wherever GetPixel writes nothing.
      px.value = 0;
      layer.GetPixel(static_cast<int>(j * sx), y, &px);
      if (px.a != 255) {
        // Bit 8 of the XOR flips every 8 pixels along either axis: cell (0,0) is white, (0,8) grey
        // and (8,8) white again.
        const TskPixel32& checker = ((ci ^ static_cast<int>(j / dpr)) & 8) ? grey : white;
        AlphaBlendPixel(&checker, &px, 255, &px);
      }
      line[j] = qRgb(px.r, px.g, px.b);
    }
  }
  return out;
}
