/*
 * Draws a row for each colour channel and turns mouse input on it into changes of the engine's
 * foreground colour. m_Color is the state the rows share: the mouse handlers write one byte of it,
 * then SetColour asks for a paint and passes the colour on, while changes made elsewhere come in
 * through OnChangeFGColor. resizeEvent lays out the boxes that both painting and hit testing use.
 * m_Drag remembers the bar held between press and release.
 */
#include "panes/CRGBSliderWnd.h"

#include <cstring>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "canvex/Canvex.h"
#include "panes/ForegroundColour.h"

namespace {

// Rows of the three channels start this far apart.
constexpr int kRowPitch = 32;
constexpr int kBarImageHeight = 12;
constexpr int kMarkerWidth = 16;
constexpr int kMarkerHeight = 10;
const QColor kTriangleGrey(80, 80, 80);

// A rectangle from its left/top and exclusive right/bottom edges.
QRect Edges(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The bar picture: the colour with the channel rising from 0 at the left
// to nearly 255 at the right, opaque, in a black frame.
QImage BarImage(TskPixel32 colour, int channel, int w) {
  // The width must be above 0, which paintEvent checks. Pixels are written straight into the
  // image, so TskPixel32 has to match the four-byte layout of Format_ARGB32.
  QImage img(w, kBarImageHeight, QImage::Format_ARGB32);
  auto* row0 = reinterpret_cast<TskPixel32*>(img.scanLine(0));
  double sum = 0;
  // The last column stays one step short of 255: at a width of 100 the step is 2.55 and column 99
  // gets 252.
  const double step = 255.0 / w;
  for (int i = 0; i < w; ++i, sum += step) {
    TskPixel32 c = colour;
    const auto v = static_cast<uint8_t>(static_cast<int>(sum));
    if (channel == CRGBSliderFrame::kRed) c.r = v;
    if (channel == CRGBSliderFrame::kGreen) c.g = v;
    if (channel == CRGBSliderFrame::kBlue) c.b = v;
    c.a = 255;
    row0[i] = c;
  }
  // The columns are of one colour from top to bottom, so the first row is copied down. This must
  // come before the frame is drawn, or its black top edge would fill the picture.
  for (int y = 1; y < img.height(); ++y) std::memcpy(img.scanLine(y), img.scanLine(0), static_cast<size_t>(w) * 4);
  QPainter p(&img);
  p.setPen(Qt::black);
  p.drawRect(0, 0, w - 1, kBarImageHeight - 1);
  return img;
}

// A grey triangle in a w x h box at (x, y), pointing up or down.
void DrawTriangle(QPainter& p, int x, int y, int w, int h, bool up) {
  if (w <= 0 || h <= 0) return;
  QPolygonF poly;
  if (up) {
    poly << QPointF(x, y + h - 1) << QPointF(x + w / 2, y + 1) << QPointF(x + w - 1, y + h - 1);
  } else {
    poly << QPointF(x + 1, y + 1) << QPointF(x + w / 2, y + h - 1) << QPointF(x + w - 2, y + 1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kTriangleGrey);
  p.drawPolygon(poly);
}

}  // namespace

CRGBSliderFrame::CRGBSliderFrame(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_Font = font();
  m_Font.setPixelSize(12);
  // Read once here because the listener only hears of later changes.
  m_Color = m_Engine->GetSelectFGColor();
  m_Engine->AddEventListener(this);
}

CRGBSliderFrame::~CRGBSliderFrame() { m_Engine->DeleteEventListener(this); }

void CRGBSliderFrame::OnChangeFGColor(TskPixel32 color) {
  if (color == m_Color) return;
  m_Color = color;
  repaint();
}

int CRGBSliderFrame::ChannelValue(int channel) const {
  switch (channel) {
    case kRed: return m_Color.r;
    case kGreen: return m_Color.g;
    default: return m_Color.b;
  }
}

// Gives a reference into m_Color, so a write changes one channel and leaves the others and the
// alpha as they were.
uint8_t& CRGBSliderFrame::ChannelByte(int channel) {
  switch (channel) {
    case kRed: return m_Color.r;
    case kGreen: return m_Color.g;
    default: return m_Color.b;
  }
}

// The size the pane opens with when it is first docked.
QSize CRGBSliderFrame::sizeHint() const { return QSize(250, 104); }

void CRGBSliderFrame::resizeEvent(QResizeEvent* event) {
  const int cx = width();
  for (int c = 0; c < 3; ++c) {
    const int y = c * kRowPitch;
    // At a width of 250 the bar runs from x 24 to 202, 178 pixels. Its 22 pixels of height hold
    // the picture (12) and the marker below (10), so a press on the marker counts as one on the
    // bar. At a width of 72 or less no bar is left, which the painting and ValueOnBar allow for.
    m_Bar[c] = Edges(24, 10 + y, cx - 48, 32 + y);
    m_Label[c] = Edges(5, 9 + y, 19, 23 + y);
    m_Value[c] = Edges(cx - 46, 9 + y, cx - 18, 23 + y);
    m_Step[c] = Edges(cx - 18, 5 + y, cx - 2, 26 + y);
  }
  QWidget::resizeEvent(event);
}

void CRGBSliderFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setRenderHint(QPainter::Antialiasing);
  static const char* const kLabels[3] = {"R", "G", "B"};
  for (int c = 0; c < 3; ++c) {
    const QRect& bar = m_Bar[c];
    if (bar.width() > 0) {
      p.drawImage(bar.topLeft(), BarImage(m_Color, c, bar.width()));
      // Centres the marker on the value: 128 on a bar from 24, 178 wide, lies 89 pixels in, so the
      // box starts at 105 and the tip is at 113.
      const int mx = bar.left() + static_cast<int>(ChannelValue(c) / 255.0 * bar.width()) - kMarkerWidth / 2;
      DrawTriangle(p, mx, bar.top() + kBarImageHeight, kMarkerWidth, kMarkerHeight, true);
    }
    const QRect& step = m_Step[c];
    // The same split as in mousePressEvent, so each triangle sits in the half that it stands for.
    // A box 21 high gives halves of 10 and triangles of 9.
    const int half = step.height() / 2;
    DrawTriangle(p, step.left(), step.top(), step.width(), half - 1, true);
    DrawTriangle(p, step.left(), step.top() + half, step.width(), half - 1, false);
    p.setFont(m_Font);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(m_Label[c], Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(kLabels[c]));
    p.drawText(m_Value[c], Qt::AlignHCenter | Qt::AlignVCenter, QString::number(ChannelValue(c)));
  }
}

// Points past the ends are held at 0 or 255, and the width is checked before the division. On a
// bar from 24, 178 wide, x 113 gives 127 and x 202 gives 255.
int CRGBSliderFrame::ValueOnBar(int channel, int x) const {
  const QRect& bar = m_Bar[channel];
  const int right = bar.left() + bar.width();
  if (x > right) return 255;
  if (x < bar.left() || bar.width() <= 0) return 0;
  return static_cast<int>(double(x - bar.left()) / bar.width() * 255);
}

void CRGBSliderFrame::SetColour() {
  // The paint is asked for here because OnChangeFGColor ignores a colour equal to m_Color, which
  // the caller has already changed.
  update();
  SetForegroundColourMuted(m_Engine, this, m_Color);
}

void CRGBSliderFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Each press starts afresh: a drag whose release went elsewhere (a dialog
  // opened during it) must not go on steering the colour.
  m_Drag = -1;
  const QPoint p = event->position().toPoint();
  for (int c = 0; c < 3; ++c) {
    if (m_Bar[c].contains(p)) {
      m_Drag = c;
      ChannelByte(c) = static_cast<uint8_t>(ValueOnBar(c, p.x()));
      SetColour();
      return;
    }
    const QRect& step = m_Step[c];
    if (step.contains(p)) {
      uint8_t& v = ChannelByte(c);
      if (p.y() < step.top() + step.height() / 2) {
        // The bounds are tested first because a uint8_t would wrap from 255 to 0, or from 0 to
        // 255.
        if (v != 255) ++v;
      } else if (v != 0) {
        --v;
      }
      // m_Drag stays -1, so moving on with the button held changes nothing further.
      SetColour();
      return;
    }
  }
}

void CRGBSliderFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) m_Drag = -1;  // its release was lost
  if (m_Drag < 0) return;
  // Only x counts, so the drag goes on when the pointer leaves the bar upwards or downwards.
  ChannelByte(m_Drag) = static_cast<uint8_t>(ValueOnBar(m_Drag, event->position().toPoint().x()));
  SetColour();
}

void CRGBSliderFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_Drag < 0) return QWidget::mouseReleaseEvent(event);
  ChannelByte(m_Drag) = static_cast<uint8_t>(ValueOnBar(m_Drag, event->position().toPoint().x()));
  m_Drag = -1;
  SetColour();
}

CRGBSliderWnd::CRGBSliderWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("RGBスライダー"), parent) {
  setObjectName("CRGBSliderWnd");
  m_Frame = new CRGBSliderFrame(engine, this);
  m_Frame->setObjectName("CRGBSliderFrame");
  // The smallest width leaves a bar of 48 pixels, and the third row ends at y 96, within the
  // height.
  m_Frame->setMinimumSize(120, 100);
  setWidget(m_Frame);
}
