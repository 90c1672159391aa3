#pragma once
// The drawing thread of one canvas view.
//
// Threading contract:
// - One drawing job runs at a time per view. A job recomposes the document
//   (the update cycle LockUpdateData / Update / ClearUpdateData /
//   UnlockUpdateData), copies the display image into a fresh QImage
//   (Format_RGB32, the byte order of TskPixel32, opaque), draws the engine's
//   overlays on it through a QtDrawSurface and hands the finished frame to
//   the frame sink.
// - Requests that arrive while a job runs are folded into one more job after
//   it; nothing queues up.
// - A check (RequestIfChanged) runs the update cycle too, but hands a frame
//   over only when it would differ from the last one handed over: when the
//   document, the frame size or ratio, the display image (NoteDisplayChanged)
//   or the overlays' drawing calls changed. The overlays are recorded into a
//   QPicture and compared call for call, so whatever a tool or command draws
//   (and however it changes, with or without an event the view hears) brings
//   a frame; equal calls over an equal display image paint equal bytes.
// - The frame sink runs on the drawing thread and must only post to the GUI
//   thread (a queued call); nothing on the drawing thread waits for the GUI
//   thread.
// - SetTarget, Stop and the destructor are GUI-thread calls. Stop joins the
//   thread: after it returns no job runs and the sink is not called again, so
//   the owner may then close the document.
//
// Ownership: the worker holds the document it draws by a shared pointer
// (released by SetTarget(nullptr) and Stop); the engine is borrowed.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QImage>
#include <QSize>

class Canvex;
class ImgFile;

class DrawWorker {
 public:
  using FrameSink = std::function<void(QImage frame)>;

  DrawWorker(Canvex* engine, FrameSink sink);
  ~DrawWorker();
  DrawWorker(const DrawWorker&) = delete;
  DrawWorker& operator=(const DrawWorker&) = delete;

  // The document to draw, the frame size (the view's client size in screen
  // pixels, the engine's window) and the screen's pixels per window unit,
  // which the finished frame carries so that it is shown one to one.
  void SetTarget(std::shared_ptr<ImgFile> file, QSize size, qreal device_pixel_ratio = 1.0);
  // Asks for one more job; any thread.
  void Request();
  // Asks for a job that hands over a frame only when it would differ from
  // the last one handed over; any thread. A pending Request wins.
  void RequestIfChanged();
  // The document's display image changed (an update cycle on any thread
  // redrew part of it); any thread.
  void NoteDisplayChanged();
  void Stop();
  // Jobs finished so far (tests and benchmarks wait on it).
  unsigned long FramesDone() const;

 private:
  // What a frame shows, short of its pixels: equal for equal frames.
  struct Shown {
    const ImgFile* file = nullptr;
    QSize size;
    qreal ratio = 0;
    unsigned long display_changes = 0;
    QByteArray overlay;  // the overlays' recorded drawing calls
    bool operator==(const Shown&) const = default;
  };

  void Run();
  QImage DrawFrame(const std::shared_ptr<ImgFile>& file, QSize size, qreal device_pixel_ratio, bool only_if_changed);
  QByteArray RecordOverlay(const ImgFile* file);

  Canvex* m_Engine;  // borrowed
  FrameSink m_Sink;
  mutable std::mutex m_Mutex;  // guards everything below
  std::condition_variable m_Wake;
  std::shared_ptr<ImgFile> m_File;
  QSize m_Size;
  qreal m_DevicePixelRatio = 1.0;
  bool m_Pending = false;
  bool m_CheckPending = false;
  bool m_Stop = false;
  unsigned long m_FramesDone = 0;
  std::atomic<unsigned long> m_DisplayChanges{0};
  // Drawing thread only: what the last frame handed over showed.
  Shown m_LastShown;
  bool m_HasShown = false;
  std::thread m_Thread;
};
