#include "DrawWorker.h"

#include <algorithm>
#include <cstring>

#include <QPainter>
#include <QPicture>

#include "PixelColour.h"
#include "QtDrawSurface.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"

DrawWorker::DrawWorker(Canvex* engine, FrameSink sink)
    : m_Engine(engine), m_Sink(std::move(sink)), m_Thread([this] { Run(); }) {}

DrawWorker::~DrawWorker() { Stop(); }

void DrawWorker::SetTarget(std::shared_ptr<ImgFile> file, QSize size, qreal device_pixel_ratio) {
  std::lock_guard<std::mutex> g(m_Mutex);
  m_File = std::move(file);
  m_Size = size;
  m_DevicePixelRatio = device_pixel_ratio;
}

void DrawWorker::Request() {
  {
    std::lock_guard<std::mutex> g(m_Mutex);
    m_Pending = true;
  }
  m_Wake.notify_one();
}

void DrawWorker::RequestIfChanged() {
  {
    std::lock_guard<std::mutex> g(m_Mutex);
    m_CheckPending = true;
  }
  m_Wake.notify_one();
}

void DrawWorker::NoteDisplayChanged() { ++m_DisplayChanges; }

void DrawWorker::Stop() {
  {
    std::lock_guard<std::mutex> g(m_Mutex);
    m_Stop = true;
  }
  m_Wake.notify_one();
  if (m_Thread.joinable()) m_Thread.join();
  std::lock_guard<std::mutex> g(m_Mutex);
  m_File.reset();
}

unsigned long DrawWorker::FramesDone() const {
  std::lock_guard<std::mutex> g(m_Mutex);
  return m_FramesDone;
}

void DrawWorker::Run() {
  for (;;) {
    std::shared_ptr<ImgFile> file;
    QSize size;
    qreal ratio = 1.0;
    bool only_if_changed = false;
    {
      std::unique_lock<std::mutex> lk(m_Mutex);
      m_Wake.wait(lk, [this] { return m_Stop || m_Pending || m_CheckPending; });
      if (m_Stop) return;
      only_if_changed = !m_Pending;
      m_Pending = false;
      m_CheckPending = false;
      file = m_File;
      size = m_Size;
      ratio = m_DevicePixelRatio;
    }
    if (file && file->IsInit() && !size.isEmpty()) {
      QImage frame = DrawFrame(file, size, ratio, only_if_changed);
      file.reset();
      if (!frame.isNull()) m_Sink(std::move(frame));
    }
    std::lock_guard<std::mutex> g(m_Mutex);
    ++m_FramesDone;
  }
}

QByteArray DrawWorker::RecordOverlay(const ImgFile* file) {
  QPicture picture;
  QPainter painter(&picture);
  QtDrawSurface surface(&painter, file);
  m_Engine->OnDraw(&surface);
  painter.end();
  return QByteArray(picture.data(), static_cast<qsizetype>(picture.size()));
}

QImage DrawWorker::DrawFrame(const std::shared_ptr<ImgFile>& file, QSize size, qreal device_pixel_ratio,
                             bool only_if_changed) {
  try {
    {
      const ImgFileUpdateCycle cycle(*file);
      RECT unused{};
      file->Update(nullptr, &unused);
    }
    // Read after the cycle: its own change of the display image is counted
    // (the document tells its listeners as the cycle ends, on this thread).
    // A change that lands after this read shows in this frame already and
    // brings one more frame at the next check.
    Shown shown{file.get(), size, device_pixel_ratio, m_DisplayChanges.load(),
                RecordOverlay(file.get())};
    if (only_if_changed && m_HasShown && shown == m_LastShown) return QImage();

    // Opaque, in the window's own format: shown as it is, with no conversion
    // (which Qt would spread over its thread pool on every paint).
    QImage frame(size, QImage::Format_RGB32);
    if (frame.isNull()) return QImage();  // Qt's answer to memory that ran short
    // Where the display image does not reach (a window grown until the
    // document sized its display to it), the frame shows what the display
    // shows beside the canvas.
    frame.fill(PixelToQColor(file->GetBGColor()));
    {
      const ImgFileResourceLock lock(*file, IMGFILE_LOCK_DISPLAY_IMG);
      const cv::Mat* display = file->GetDisplayImg();
      if (display && !display->empty() && display->type() == CV_8UC4) {
        const int w = std::min(display->cols, size.width());
        const int h = std::min(display->rows, size.height());
        for (int y = 0; y < h; ++y) {
          // The display's background colour carries no alpha: the frame is opaque.
          auto* dst = reinterpret_cast<uint32_t*>(frame.scanLine(y));
          std::memcpy(dst, display->ptr<uchar>(y), static_cast<size_t>(w) * 4);
          for (int x = 0; x < w; ++x) dst[x] |= 0xFF000000u;
        }
      }
    }

    QPainter painter(&frame);
    QtDrawSurface surface(&painter, file.get());
    m_Engine->OnDraw(&surface);
    painter.end();
    // Only now: the overlays above are drawn in screen pixels, as the engine
    // gives them, not scaled by the ratio.
    frame.setDevicePixelRatio(device_pixel_ratio);
    m_LastShown = std::move(shown);
    m_HasShown = true;
    return frame;
  } catch (const std::exception& e) {
    try {
      OutputError::PushLog(LOG_LEVEL_1, "drawing thread exception: ", e.what());
    } catch (...) {
      // Not even the log line fits: the thread goes on without it.
    }
    return QImage();
  }
}
