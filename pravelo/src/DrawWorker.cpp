#include "DrawWorker.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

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
    {
      std::unique_lock<std::mutex> lk(m_Mutex);
      m_Wake.wait(lk, [this] { return m_Stop || m_Pending; });
      if (m_Stop) return;
      m_Pending = false;
      file = m_File;
      size = m_Size;
      ratio = m_DevicePixelRatio;
    }
    if (file && file->IsInit() && !size.isEmpty()) {
      QImage frame = DrawFrame(file, size, ratio);
      file.reset();
      if (!frame.isNull()) m_Sink(std::move(frame));
    }
    std::lock_guard<std::mutex> g(m_Mutex);
    ++m_FramesDone;
  }
}

QImage DrawWorker::DrawFrame(const std::shared_ptr<ImgFile>& file, QSize size, qreal device_pixel_ratio) {
  try {
    {
      const ImgFileUpdateCycle cycle(*file);
      RECT unused{};
      file->Update(nullptr, &unused);
    }

    // Opaque, in the window's own format: shown as it is, with no conversion
    // (which Qt would spread over its thread pool on every paint).
    QImage frame(size, QImage::Format_RGB32);
    if (frame.isNull()) return QImage();  // Qt's answer to memory that ran short
    frame.fill(QColor(128, 128, 128));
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
