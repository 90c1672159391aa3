#pragma once
// Records the input events that reach the engine into a capture file and
// replays such a file through the engine's input handlers, so a sequence of
// strokes, clicks and keys can be repeated.
//
// File (little-endian): "PVEC", version (16-bit, 1), then records until the
// end: tag "evid", event id (16-bit), milliseconds since the previous record
// (double), payload size (int32) and the payload:
//   0/1/2 left down / drag / up: flags (uint32), six doubles     52 bytes
//   3/4   right down / up:       flags (uint32), x, y (int32)    12 bytes
//   5/6   key down / up:         key (uint32), modifiers (uint32) 8 bytes
// Positions are window coordinates, as the handlers received them.
//
// Replay distrusts the file: a record with another tag, a payload size that
// is negative, too small for its event or runs past the end, or a file cut
// inside a record ends the replay with one ERROR record. A write that fails
// while capturing closes the file and ends the capture (ERROR record); the
// events themselves go on to the engine.
//
// Threads: records are written from the thread that calls the facade's input
// handlers (the GUI thread). A critical section serialises writing a record
// with EndCapture and with outside holders of LockCaptureFile.

#include <cstdint>
#include <cstdio>

#include "canvex/InputData.h"
#include "platform/CriticalSection.h"
#include "platform/WinTypes.h"

class ICXGuiFrame;

// Where a replay delivers its events: the facade's input handlers.
class ICXEventCaptureTarget {
 public:
  virtual ~ICXEventCaptureTarget() = default;
  virtual void OnMouseLButtonDown(unsigned flags, _CX_INPUT_DATA* lpd) = 0;
  virtual void OnMouseMove(unsigned flags, _CX_INPUT_DATA* lpd) = 0;
  virtual void OnMouseLButtonUp(unsigned flags, _CX_INPUT_DATA* lpd) = 0;
  virtual bool OnKeyboardDown(unsigned key, unsigned modifiers) = 0;
  virtual void OnKeyboardUp(unsigned key, unsigned modifiers) = 0;
  // The running command, else the selected tool, else null: replayed right
  // button events go straight to it.
  virtual ICXGuiFrame* GetInputReceiver() = 0;
};

enum CX_CAPTURE_EVENT_ID : uint16_t {
  CX_CAPTURE_LBUTTON_DOWN = 0,
  CX_CAPTURE_LDRAG = 1,
  CX_CAPTURE_LBUTTON_UP = 2,
  CX_CAPTURE_RBUTTON_DOWN = 3,
  CX_CAPTURE_RBUTTON_UP = 4,
  CX_CAPTURE_KEY_DOWN = 5,
  CX_CAPTURE_KEY_UP = 6,
};

class CXEventCapture {
 public:
  CXEventCapture();
  // Ends a running capture.
  ~CXEventCapture();
  CXEventCapture(const CXEventCapture&) = delete;
  CXEventCapture& operator=(const CXEventCapture&) = delete;

  // Ends a running capture, then creates the file and writes its header.
  // False (ERROR record, not capturing) when it cannot be created or written.
  bool StartCapture(const char* path);
  void EndCapture();
  bool IsCapturing() const;

  // Replays the file at once (recorded times are logged, not waited for).
  // False when the file could not be opened or was refused, or the replay
  // ended at a damaged record; the events before it were delivered.
  bool PlayCapture(const char* path, ICXEventCaptureTarget* target);

  // Each writes one record while capturing; nothing otherwise.
  void OnMouseLButtonDown(unsigned flags, const _CX_INPUT_DATA* lpd);
  void OnMouseLDrag(unsigned flags, const _CX_INPUT_DATA* lpd);
  void OnMouseLButtonUp(unsigned flags, const _CX_INPUT_DATA* lpd);
  void OnMouseRButtonDown(unsigned flags, const POINT* point);
  void OnMouseRButtonUp(unsigned flags, const POINT* point);
  void OnKeyboardDown(unsigned key, unsigned modifiers);
  void OnKeyboardUp(unsigned key, unsigned modifiers);

  void LockCaptureFile() { m_Lock.lock(); }
  void UnlockCaptureFile() { m_Lock.unlock(); }

 private:
  void WriteMouseRecord(uint16_t id, unsigned flags, const _CX_INPUT_DATA* lpd);
  void WritePointRecord(uint16_t id, unsigned flags, const POINT* point);
  void WriteKeyRecord(uint16_t id, unsigned key, unsigned modifiers);
  // Runs `write_payload` inside one record of `payload_size` bytes.
  template <typename Fn>
  void WriteRecord(uint16_t id, int32_t payload_size, Fn&& write_payload);
  void WriteEventID(FILE* fp, uint16_t id, double time_ms);
  void CloseFileLocked();

  FILE* m_fp = nullptr;  // owned; open while capturing
  double m_TicksPerMs;
  int64_t m_PrevCount;
  mutable CriticalSection m_Lock;
};
