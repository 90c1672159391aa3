#include "CanvasView.h"

#include <cmath>
#include <numbers>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>

#include "AppEngine.h"
#include "PixelColour.h"
#include "WheelZoom.h"
#include "WholeRedraw.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/UpdateData.h"

namespace {

unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned f = 0;
  if (buttons & Qt::LeftButton) f |= kMkLButton;
  if (buttons & Qt::RightButton) f |= kMkRButton;
  if (mods & Qt::ShiftModifier) f |= kMkShift;
  if (mods & Qt::ControlModifier) f |= kMkControl;
  return f;
}

}  // namespace

CanvasView::CanvasView(Canvex* engine, std::shared_ptr<ImgFile> file, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_Engine(engine),
      m_File(std::move(file)),
      m_Pen(engine),
      m_Worker(engine, [this](QImage frame) { HandOverFrame(std::move(frame)); }) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_TabletTracking);
  setAttribute(Qt::WA_TabletTracking);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  connect(horizontalScrollBar(), &QScrollBar::sliderMoved, this,
          [this](int v) { OnScrollBarMoved(Qt::Horizontal, v); });
  connect(verticalScrollBar(), &QScrollBar::sliderMoved, this,
          [this](int v) { OnScrollBarMoved(Qt::Vertical, v); });
  // A click on a bar's arrow or beside its thumb, or the wheel over a bar,
  // steps the bar: the view follows it, or the bar would show a place the
  // canvas is not at. Thumb drags come through sliderMoved above; the wheel
  // moves the bar as a move of the slider with no thumb held.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
      if (action == QAbstractSlider::SliderNoAction) return;
      if (action == QAbstractSlider::SliderMove && bar->isSliderDown()) return;
      OnScrollBarMoved(bar->orientation(), bar->sliderPosition());
    });
  }
  if (m_File) {
    m_File->AddEventListener(static_cast<ImgFileEventListener*>(this));
    m_ListenedRoot = m_File->GetRootLayerGroup();
    if (m_ListenedRoot) m_ListenedRoot->AddEventLilstener(static_cast<ImgLayerEventListener*>(this));
  }
  UpdateScrollRanges();
  m_SettingScroll = true;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  m_SettingScroll = false;
}

CanvasView::~CanvasView() { Detach(); }

void CanvasView::Detach() {
  m_Timer.stop();
  m_Pen.EndHeldStroke();
  m_Worker.Stop();
  if (m_File) {
    m_File->DeleteEventListener(static_cast<ImgFileEventListener*>(this));
    if (m_ListenedRoot) {
      m_ListenedRoot->DeleteEventListener(static_cast<ImgLayerEventListener*>(this));
    }
  }
  m_ListenedRoot.reset();
  m_File.reset();
}

void CanvasView::SetActive(bool active) {
  if (active) {
    m_Timer.start(100, this);
    if (m_File) m_Engine->SetActiveFile(m_File);
    RequestFrame();
  } else {
    m_Timer.stop();
    // The release of a press in this window would come to another one: the
    // stroke ends here, so no hover there drags it on.
    m_Pen.EndHeldStroke();
  }
}

void CanvasView::RequestFrame() {
  if (!m_File || !m_File->IsInit() || m_Engine->GetActiveFile() != m_File) return;
  m_Worker.Request();
}

void CanvasView::RequestFrameIfChanged() {
  if (!m_File || !m_File->IsInit() || m_Engine->GetActiveFile() != m_File) return;
  m_Worker.RequestIfChanged();
}

void CanvasView::Post(const char* method) {
  QMetaObject::invokeMethod(this, method, Qt::QueuedConnection);
}

void CanvasView::HandOverFrame(QImage frame) {
  {
    std::lock_guard<std::mutex> g(m_HandOverMutex);
    m_HandOver = std::move(frame);
  }
  Post("TakeFrame");
}

void CanvasView::TakeFrame() {
  QImage frame;
  {
    std::lock_guard<std::mutex> g(m_HandOverMutex);
    frame = std::move(m_HandOver);
    m_HandOver = QImage();
  }
  // Frames that arrived together were taken by the first call.
  if (frame.isNull()) return;
  // The image changed size (an image-size change or its undo): the bars
  // span the new image, or part of it could not be scrolled to.
  if (m_File && m_File->IsInit()) {
    const cv::Size is = m_File->GetImgSize();
    if (is.width != m_RangedWidth || is.height != m_RangedHeight) {
      UpdateScrollRanges();
      UpdateScrollPositions();
    }
  }
  m_Frame = std::move(frame);
  ++m_FrameSerial;
  viewport()->update();
}

void CanvasView::OnViewStateChanged() {
  UpdateScrollRanges();
  UpdateScrollPositions();
  RequestFrame();
}

void CanvasView::OnPushUpdateData(_UPDATE_DATA*) { Post("RequestFrame"); }

// Any thread, at the end of the cycle that redrew the display image: only
// counted, the frame comes with the request that ran the cycle or the next
// check.
void CanvasView::OnUpdateImgFile() { m_Worker.NoteDisplayChanged(); }

void CanvasView::OnChangeViewPos(const cv::Point2d*) { Post("UpdateScrollPositions"); }

void CanvasView::OnChangeViewSize(int) { Post("OnViewStateChanged"); }

void CanvasView::OnChangeViewRot(int) { Post("OnViewStateChanged"); }

// The bars' positions depend on the mirror flags too.
void CanvasView::OnChangeViewFlipH(double) { Post("UpdateScrollPositions"); }

void CanvasView::OnChangeViewFlipV(double) { Post("UpdateScrollPositions"); }

void CanvasView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_Timer.timerId()) {
    ApplyEngineCursor();
    RequestFrameIfChanged();
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void CanvasView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // Strips no frame covers yet take the frames' own background: no seam of
  // another grey while a grown window waits for its next frame.
  const QColor background = PixelToQColor(m_Engine->GetEditWndBGColor());
  if (m_Frame.isNull()) {
    p.fillRect(viewport()->rect(), background);
    return;
  }
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // The frame carries its device pixel ratio: drawn in screen pixels, unscaled.
  p.drawImage(QPointF(0, 0), m_Frame);
  const QSizeF shown = m_Frame.deviceIndependentSize();
  const qreal vw = viewport()->width(), vh = viewport()->height();
  if (shown.width() < vw || shown.height() < vh) {
    p.fillRect(QRectF(shown.width(), 0, vw - shown.width(), vh), background);
    p.fillRect(QRectF(0, shown.height(), shown.width(), vh - shown.height()), background);
  }
}

qreal CanvasView::DeviceRatio() const { return viewport()->devicePixelRatioF(); }

QPointF CanvasView::ToWindow(QPointF viewport_pos) const { return viewport_pos * DeviceRatio(); }

QSize CanvasView::WindowSize() const {
  // Rounded up: at a fractional ratio the last screen column and row are
  // still the canvas's (the tiny margin keeps 10 x 1.1 from becoming 12).
  const qreal r = DeviceRatio();
  return QSize(static_cast<int>(std::ceil(viewport()->width() * r - 1e-6)),
               static_cast<int>(std::ceil(viewport()->height() * r - 1e-6)));
}

void CanvasView::ResizeDocumentWindow() {
  const QSize s = WindowSize();
  m_Worker.SetTarget(m_File, s, DeviceRatio());
  if (!m_File) return;
  RECT client{0, 0, s.width(), s.height()};
  m_File->OnWindowReSize(&client);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ResizeDocumentWindow();
  UpdateScrollRanges();
  RequestFrame();
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  if (!m_File) return;
  const unsigned flags = KeyFlags(event->buttons(), event->modifiers());
  if (event->button() == Qt::LeftButton) {
    m_LButtonDown = true;
    m_Pen.MouseDown(flags, ToWindow(event->position()));
  } else if (event->button() == Qt::RightButton) {
    RightButton(true, flags, event->position());
  }
  RequestFrame();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_File) return;
  const unsigned flags = KeyFlags(event->buttons(), event->modifiers());
  if (event->button() == Qt::LeftButton) {
    m_LButtonDown = false;
    m_Pen.MouseUp(flags, ToWindow(event->position()));
  } else if (event->button() == Qt::RightButton) {
    RightButton(false, flags, event->position());
  }
  RequestFrame();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_File) return;
  ApplyEngineCursor();
  m_Pen.MouseMove(KeyFlags(event->buttons(), event->modifiers()), ToWindow(event->position()));
  if (m_LButtonDown) RequestFrame();
}

void CanvasView::ApplyEngineCursor() {
  // A brush tool asks for its cursor; no shape is given for it, so the cross
  // marks the dab's centre.
  const Qt::CursorShape shape = m_Engine->GetCXCursor() == CX_CURSOR_BRUSH ? Qt::CrossCursor : Qt::ArrowCursor;
  if (shape == m_CursorShape) return;
  m_CursorShape = shape;
  viewport()->setCursor(shape);
}

void CanvasView::RightButton(bool down, unsigned flags, QPointF viewport_pos) {
  const QPointF w = ToWindow(viewport_pos);
  POINT pt{static_cast<int32_t>(w.x()), static_cast<int32_t>(w.y())};
  if (down) {
    m_Engine->OnMouseRButtonDown(flags, &pt);
  } else {
    m_Engine->OnMouseRButtonUp(flags, &pt);
  }
}

void CanvasView::tabletEvent(QTabletEvent* event) {
  // Not over the canvas: left alone, the pen drags a scroll bar as the mouse does.
  event->ignore();
}

void CanvasView::PenEvent(QTabletEvent* event) {
  // Every pen event of the canvas is taken here, so Qt makes no mouse
  // stroke of it.
  event->accept();
  if (!m_File) return;
  m_Pen.SetInProximity(true);
  const bool press = event->type() == QEvent::TabletPress;
  if (event->button() == Qt::RightButton && (press || event->type() == QEvent::TabletRelease)) {
    // The pen's side button is its right button, as the mouse's.
    RightButton(press, KeyFlags(event->buttons(), event->modifiers()), event->position());
    RequestFrame();
    return;
  }
  // Only the tip leaving the tablet lifts the pen: a side button let go
  // while the tip presses is a move of the stroke.
  const bool tip_up = event->type() == QEvent::TabletRelease && !(event->buttons() & Qt::LeftButton);
  const double pressure = tip_up ? 0.0 : event->pressure();
  m_Pen.PenSample(ToWindow(event->position()), pressure, event->xTilt(), event->yTilt(),
                  QRect(QPoint(0, 0), WindowSize()));
  RequestFrame();
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance()) {
    if (event->type() == QEvent::TabletEnterProximity) {
      m_Pen.SetInProximity(true);
    } else if (event->type() == QEvent::TabletLeaveProximity) {
      m_Pen.SetInProximity(false);
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool CanvasView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::TabletEnterProximity:
      m_Pen.SetInProximity(true);
      event->accept();
      return true;
    case QEvent::TabletLeaveProximity:
      m_Pen.SetInProximity(false);
      event->accept();
      return true;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      PenEvent(static_cast<QTabletEvent*>(event));
      return true;
    case QEvent::ScreenChangeInternal:
      // Moved to a screen of another scale: the same viewport covers another
      // number of screen pixels.
      ResizeDocumentWindow();
      UpdateScrollRanges();
      UpdateScrollPositions();
      RequestFrame();
      return QAbstractScrollArea::viewportEvent(event);
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

void CanvasView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!g_WheelHookEnabled || !IsZoomWheel(*event)) return;
  ZoomStep(event->angleDelta().y() > 0, event->position());
}

void CanvasView::ZoomStep(bool zoom_in, QPointF anchor) {
  if (!m_File || !m_File->IsInit()) return;
  // The image point under the cursor before the step...
  const QPointF w = ToWindow(anchor);
  const cv::Point2d at(w.x(), w.y());
  cv::Point2d img;
  m_File->ConvertPosWndToImg(&at, &img);
  const int before = m_File->GetViewSize();
  if (zoom_in) {
    m_File->UpViewSize();
  } else {
    m_File->DownViewSize();
  }
  if (m_File->GetViewSize() == before) return;  // at the end of the zoom steps
  // ...stays under it: the view position moves by the window offset taken
  // back through the new view transform (a position change d moves the
  // picture by A d).
  cv::Point2d moved;
  m_File->ConvertPosImgToWnd(&img, &moved);
  const cv::Point2d origin(0, 0), offset(at.x - moved.x, at.y - moved.y);
  cv::Point2d o_img, d_img;
  m_File->ConvertPosWndToImg(&origin, &o_img);
  m_File->ConvertPosWndToImg(&offset, &d_img);
  cv::Point2d pos;
  m_File->GetViewPos(&pos);
  const cv::Point2d next(pos.x + d_img.x - o_img.x, pos.y + d_img.y - o_img.y);
  m_File->SetViewPos(&next);
  // The setters push nothing: the whole view is drawn at the new zoom now.
  PushWholeUpdate();
  UpdateScrollRanges();
  UpdateScrollPositions();
}

void CanvasView::PushWholeUpdate() {
  PushWholeRedraw(*m_File);
  RequestFrame();
}

void CanvasView::UpdateScrollRanges() {
  if (!m_File || !m_File->IsInit()) return;
  const cv::Size is = m_File->GetImgSize();
  m_RangedWidth = is.width;
  m_RangedHeight = is.height;
  const cv::Point2d in[4] = {{0, 0}, {double(is.width), 0}, {double(is.width), double(is.height)},
                             {0, double(is.height)}};
  cv::Point2d out[4];
  m_File->ConvertPosImgToWnd(in, out, 4);
  int minx = int(out[0].x), maxx = minx, miny = int(out[0].y), maxy = miny;
  for (const auto& p : out) {
    minx = std::min(minx, int(p.x));
    maxx = std::max(maxx, int(p.x));
    miny = std::min(miny, int(p.y));
    maxy = std::max(maxy, int(p.y));
  }
  const int bw = maxx - minx, bh = maxy - miny;
  m_SettingScroll = true;
  horizontalScrollBar()->setRange(-bw, 2 * bw);
  const QSize window = WindowSize();
  horizontalScrollBar()->setPageStep(window.width());
  verticalScrollBar()->setRange(-bh, 2 * bh);
  verticalScrollBar()->setPageStep(window.height());
  m_SettingScroll = false;
}

void CanvasView::UpdateScrollPositions() {
  if (!m_File || !m_File->IsInit()) return;
  cv::Point2d pos;
  m_File->GetViewPos(&pos);
  const double z = m_File->GetViewSize() / 100.0;
  const double phi = -m_File->GetSpindial() * std::numbers::pi / 180.0;
  const double c = std::cos(phi), s = std::sin(phi);
  const double h = m_File->IsSidewend() ? c * pos.x - s * pos.y : s * pos.y - c * pos.x;
  const double v = m_File->IsTopwend() ? c * pos.y + s * pos.x : -s * pos.x - c * pos.y;
  m_SettingScroll = true;
  horizontalScrollBar()->setValue(static_cast<int>(z * h));
  verticalScrollBar()->setValue(static_cast<int>(z * v));
  m_SettingScroll = false;
}

void CanvasView::OnScrollBarMoved(Qt::Orientation orientation, int value) {
  if (m_SettingScroll || !m_File || !m_File->IsInit()) return;
  const double z = m_File->GetViewSize() / 100.0;
  if (z <= 0) return;
  const double th = m_File->GetSpindial() * std::numbers::pi / 180.0;
  double d, e;
  if (orientation == Qt::Horizontal) {
    d = value / z;
    e = verticalScrollBar()->value() / z;
  } else {
    d = horizontalScrollBar()->value() / z;
    e = value / z;
  }
  // The inverse of UpdateScrollPositions: a mirror turns the sign of its
  // own bar's position only, so with the view turned it touches both x and
  // y (the bar would otherwise send a turned, mirrored view elsewhere and
  // jump back to where the view then is).
  const double c = std::cos(th), s = std::sin(th);
  const double mh = m_File->IsSidewend() ? -1.0 : 1.0, mv = m_File->IsTopwend() ? -1.0 : 1.0;
  const double x = mv * s * e - mh * c * d;
  const double y = -mh * s * d - mv * c * e;
  const cv::Point2d pos(x, y);
  m_File->SetViewPos(&pos);
  PushWholeUpdate();
}
