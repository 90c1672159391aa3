#pragma once
// The canvas of one document window: shows the document's display image,
// keeps its scroll bars in step with the view position, zoom and rotation,
// zooms one step per wheel turn about the point under the cursor and hands
// mouse and pen input to the engine.
//
// Threading contract:
// - Every handler runs on the GUI thread. Drawing happens on the view's
//   DrawWorker (see DrawWorker.h): one job at a time; paintEvent only copies
//   the last finished frame. The worker leaves each frame in a hand-over slot
//   guarded by the view's own mutex and wakes the GUI thread with a queued
//   call by method name that carries no data, so everything that crosses the
//   threads is ordered by our mutexes, not by Qt's event queue.
// - Only the view of the engine's active document asks for frames. Every
//   change the view hears of asks for one at once; a timer checks every
//   100 ms while the view is active for changes it hears nothing of (records
//   pushed to a layer or the selection, an overlay that changed), and an idle
//   view builds no frame (see DrawWorker::RequestIfChanged).
// - The document listeners may be called on the drawing thread (update
//   records pushed during a cycle): they only post a queued call (by method
//   name, no data) to the GUI thread and never wait for it.
// - Destruction (and Detach) stops and joins the worker and removes the
//   listeners before the document may be closed by the engine.
//
// Coordinates: the engine's window is the viewport in screen pixels, so on a
// scaled desktop (Qt's device pixel ratio above 1) the canvas is drawn one
// image pixel to one screen pixel at 100 %, sharp, and the frame carries the
// ratio so Qt shows it unscaled. Qt's event positions and sizes are in its
// logical pixels: every position handed to the engine is taken to screen
// pixels first. At a ratio of 1 both are the same.
//
// Ownership: the view holds its document by a shared pointer until Detach;
// the engine is borrowed.

#include <memory>
#include <mutex>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QImage>

#include "DrawWorker.h"
#include "PenInput.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/ImgLayerEventListener.h"

class Canvex;
class ImgFile;
class ImgLayerGroup;

class CanvasView : public QAbstractScrollArea,
                   public ImgLayerEventListener,
                   public ImgFileEventListener {
  Q_OBJECT
 public:
  CanvasView(Canvex* engine, std::shared_ptr<ImgFile> file, QWidget* parent = nullptr);
  ~CanvasView() override;

  std::shared_ptr<ImgFile> GetImgFile() const { return m_File; }
  // Stops drawing and listening; the view shows its last frame from then on.
  void Detach();
  // Called by the frame when the window becomes (in)active.
  void SetActive(bool active);
  // Asks the worker for a frame when this view's document is the active one.
  Q_INVOKABLE void RequestFrame();
  const QImage& LastFrame() const { return m_Frame; }
  unsigned long FrameSerial() const { return m_FrameSerial; }
  PenInput& GetPenInput() { return m_Pen; }
  // Refreshed on every mouse move and with the 100 ms timer.
  Qt::CursorShape CursorShape() const { return m_CursorShape; }

  // Scroll bars from the view state and the view position from the bars.
  void UpdateScrollRanges();
  Q_INVOKABLE void UpdateScrollPositions();

  // ImgLayerEventListener / ImgFileEventListener
  void OnPushUpdateData(_UPDATE_DATA* data) override;
  void OnUpdateImgFile() override;
  void OnChangeViewPos(const cv::Point2d* pos) override;
  void OnChangeViewSize(int percent) override;
  void OnChangeViewRot(int degrees) override;
  void OnChangeViewFlipH(double flipped) override;
  void OnChangeViewFlipV(double flipped) override;

  // One zoom step in or out that keeps the image point under `anchor`
  // (viewport pixels, as Qt gives them) where it is, and draws the whole
  // view at the new zoom.
  void ZoomStep(bool zoom_in, QPointF anchor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Pen events that reach the scroll area itself (from a scroll bar or the
  // frame) are left unaccepted, so Qt makes mouse events of them; the
  // canvas's own come through viewportEvent to PenEvent.
  void tabletEvent(QTabletEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // Qt sends the pen's proximity events to the application only: the view
  // watches the application for them.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  // The bars move the view position, never the pixels of the viewport.
  void scrollContentsBy(int, int) override {}

 private:
  void OnScrollBarMoved(Qt::Orientation orientation, int value);
  // A pen event of the viewport: a sample of the stroke, or the side button.
  void PenEvent(QTabletEvent* event);
  // The right button (the mouse's or the pen's) pressed or let go over the
  // viewport position.
  void RightButton(bool down, unsigned flags, QPointF viewport_pos);
  // Drawing thread: leaves the frame for TakeFrame and wakes the GUI thread.
  void HandOverFrame(QImage frame);
  Q_INVOKABLE void TakeFrame();
  Q_INVOKABLE void OnViewStateChanged();
  // Any thread: runs the named invokable method on the GUI thread later.
  void Post(const char* method);
  // The timer's check: a frame only when it would show something new.
  void RequestFrameIfChanged();
  void ResizeDocumentWindow();
  // A whole-area record, so the next frame rebuilds the view (the document's
  // view setters push none), and a frame request.
  void PushWholeUpdate();
  // The engine's cursor id (a brush tool selected) as the viewport's cursor.
  void ApplyEngineCursor();
  // Screen pixels per Qt pixel of the viewport.
  qreal DeviceRatio() const;
  // A viewport position as the engine's window position (screen pixels).
  QPointF ToWindow(QPointF viewport_pos) const;
  // The viewport's size in screen pixels: every screen pixel it covers.
  QSize WindowSize() const;

  Canvex* m_Engine;  // borrowed
  std::shared_ptr<ImgFile> m_File;
  std::shared_ptr<ImgLayerGroup> m_ListenedRoot;
  PenInput m_Pen;
  DrawWorker m_Worker;
  std::mutex m_HandOverMutex;
  QImage m_HandOver;  // the newest frame not yet taken; guarded by m_HandOverMutex
  QImage m_Frame;
  unsigned long m_FrameSerial = 0;
  Qt::CursorShape m_CursorShape = Qt::ArrowCursor;
  QBasicTimer m_Timer;
  bool m_LButtonDown = false;
  bool m_SettingScroll = false;
  // The image size the scroll ranges were last made for.
  int m_RangedWidth = -1, m_RangedHeight = -1;
};
