/*
 * Records input events in a binary file, one tagged record per event with the time since the
 * previous one. StartCapture opens the file and writes its header, the input handlers append
 * records through WriteRecord, and EndCapture, the destructor or a failed write closes it. A
 * non-null m_fp is what marks a capture as running; while it is null the handlers write nothing.
 * m_Lock covers m_fp and m_PrevCount, so records from different threads do not mix.
 */
#include "canvex/CXEventCapture.h"

#include <cstring>

#include "canvex/CXFileIO.h"
#include "canvex/OutputError.h"
#include "engine/CaptureFormat.h"
#include "platform/Clock.h"

// A counter of 10,000,000 ticks a second gives 10,000 ticks per millisecond, so 25,000 ticks
// between two events are recorded as 2.5 ms.
CXEventCapture::CXEventCapture()
    : m_TicksPerMs(static_cast<double>(platform::PerformanceFrequency() / 1000)),
      m_PrevCount(platform::PerformanceCounter()) {}

CXEventCapture::~CXEventCapture() {
  CriticalSectionLock lock(m_Lock);
  CloseFileLocked();
}

bool CXEventCapture::IsCapturing() const {
  CriticalSectionLock lock(m_Lock);
  return m_fp != nullptr;
}

// The caller must hold m_Lock. With no file open this does nothing, so ending a capture twice is
// harmless.
void CXEventCapture::CloseFileLocked() {
  if (m_fp == nullptr) return;
  // The last records wait in the stream's buffer until now: a disk that
  // filled up meanwhile cuts them off here.
  if (std::fclose(m_fp) != 0) OutputError::PushLog(LOG_LEVEL_2, "capture error: fwrite");
  m_fp = nullptr;
}

bool CXEventCapture::StartCapture(const char* path) {
  OutputError::PushLog(LOG_LEVEL_0, "Start Event Capture");
  // "wb" empties the file and the same path may be given again, so a running capture is closed
  // before the open. It stays ended even if the new file cannot be opened.
  if (IsCapturing()) EndCapture();

  FILE* fp = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (fp == nullptr) {
    OutputError::PushLog(LOG_LEVEL_2, "on StartCapture, can't open ", path ? path : "");
    return false;
  }
  CriticalSectionLock lock(m_Lock);
  try {
    WriteChars(fp, 4, cx::capture::kMagic);
    WriteInt16(fp, cx::capture::kVersion);
    // The flush pushes the six header bytes out of the stream's buffer, so a full disk shows here
    // and not at a later record.
    if (std::fflush(fp) != 0) throw CXFileIOException("fwrite");
  } catch (const CXFileIOException&) {
    // A file that does not even hold its header is no capture: close it
    // rather than record into it.
    OutputError::PushLog(LOG_LEVEL_2, "start capture error: fwrite");
    std::fclose(fp);
    return false;
  }
  m_fp = fp;
  // Restarted so that the first record's time counts from here, not from construction or an
  // earlier capture.
  m_PrevCount = platform::PerformanceCounter();
  return true;
}

void CXEventCapture::EndCapture() {
  OutputError::PushLog(LOG_LEVEL_0, "End Event Capture");
  CriticalSectionLock lock(m_Lock);
  CloseFileLocked();
}

void CXEventCapture::WriteEventID(FILE* fp, uint16_t id, double time_ms) {
  WriteChars(fp, 4, cx::capture::kRecordTag);
  WriteInt16(fp, id);
  WriteDouble(fp, time_ms);
  cx::capture::LogEventID(id, time_ms);
}

// payload_size must equal the number of bytes write_payload writes, because a replay relies on it
// to find the next record.
template <typename Fn>
void CXEventCapture::WriteRecord(uint16_t id, int32_t payload_size, Fn&& write_payload) {
  CriticalSectionLock lock(m_Lock);
  if (m_fp == nullptr) return;
  try {
    const int64_t now = platform::PerformanceCounter();
    WriteEventID(m_fp, id, static_cast<double>(now - m_PrevCount) / m_TicksPerMs);
    // Read again instead of reusing now, so the time spent writing and logging the id is not
    // charged to the next event. At 10,000 ticks per ms, if that work ends at tick 1,300 and the
    // next event comes at 11,300, its time is 1.0 ms.
    m_PrevCount = platform::PerformanceCounter();
    WriteInt32(m_fp, payload_size);
    write_payload(m_fp);
  } catch (const CXFileIOException& e) {
    // The disk is full or gone: the record stays incomplete (a replay stops
    // there), and the capture ends so the events still reach the engine.
    OutputError::PushLog(LOG_LEVEL_2, "capture error: ", e.what());
    std::fclose(m_fp);  // reported above: what the buffer still holds is lost too
    m_fp = nullptr;
  }
}

// lpd is read only while a capture runs. The flags and six doubles make 4 + 6 * 8 = 52 bytes, in
// the order ReadRecord expects.
void CXEventCapture::WriteMouseRecord(uint16_t id, unsigned flags, const _CX_INPUT_DATA* lpd) {
  WriteRecord(id, cx::capture::kMousePayload, [&](FILE* fp) {
    WriteInt32(fp, static_cast<int32_t>(flags));
    for (double v : {lpd->x, lpd->y, lpd->p, lpd->azimuth, lpd->altitude, lpd->random}) WriteDouble(fp, v);
  });
}

void CXEventCapture::WritePointRecord(uint16_t id, unsigned flags, const POINT* point) {
  WriteRecord(id, cx::capture::kPointPayload, [&](FILE* fp) {
    WriteInt32(fp, static_cast<int32_t>(flags));
    WriteInt32(fp, point->x);
    WriteInt32(fp, point->y);
  });
}

void CXEventCapture::WriteKeyRecord(uint16_t id, unsigned key, unsigned modifiers) {
  WriteRecord(id, cx::capture::kKeyPayload, [&](FILE* fp) {
    // The cast keeps the bits and ReadRecord casts back, so a key with its top bit set survives
    // the round trip.
    WriteInt32(fp, static_cast<int32_t>(key));
    WriteInt32(fp, static_cast<int32_t>(modifiers));
  });
}

void CXEventCapture::OnMouseLButtonDown(unsigned flags, const _CX_INPUT_DATA* lpd) {
  WriteMouseRecord(CX_CAPTURE_LBUTTON_DOWN, flags, lpd);
}
void CXEventCapture::OnMouseLDrag(unsigned flags, const _CX_INPUT_DATA* lpd) {
  WriteMouseRecord(CX_CAPTURE_LDRAG, flags, lpd);
}
void CXEventCapture::OnMouseLButtonUp(unsigned flags, const _CX_INPUT_DATA* lpd) {
  WriteMouseRecord(CX_CAPTURE_LBUTTON_UP, flags, lpd);
}
void CXEventCapture::OnMouseRButtonDown(unsigned flags, const POINT* point) {
  WritePointRecord(CX_CAPTURE_RBUTTON_DOWN, flags, point);
}
void CXEventCapture::OnMouseRButtonUp(unsigned flags, const POINT* point) {
  WritePointRecord(CX_CAPTURE_RBUTTON_UP, flags, point);
}
void CXEventCapture::OnKeyboardDown(unsigned key, unsigned modifiers) {
  WriteKeyRecord(CX_CAPTURE_KEY_DOWN, key, modifiers);
}
void CXEventCapture::OnKeyboardUp(unsigned key, unsigned modifiers) {
  WriteKeyRecord(CX_CAPTURE_KEY_UP, key, modifiers);
}
