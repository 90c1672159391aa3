// Replaying a capture file. Every size is checked against what remains of the
// file before anything is read or skipped, so a hostile file ends the replay
// with one ERROR record instead of a loop or an exception.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "canvex/CXEventCapture.h"
#include "canvex/CXFileIO.h"
#include "canvex/ICXGuiFrame.h"
#include "canvex/OutputError.h"
#include "engine/CaptureFormat.h"

namespace cx::capture {

// The time may come from a file and be any double. For 1e300, %f alone gives over 300 characters,
// so snprintf cuts the text to fit the buffer.
void LogEventID(uint16_t id, double time_ms) {
  char text[96];
  std::snprintf(text, sizeof text, "event id = %d, diff_time = %f\n", id, time_ms);
  OutputError::PushLog(LOG_LEVEL_0, text);
}

}  // namespace cx::capture

namespace {

using namespace cx::capture;

// One decoded event. ReadRecord fills only the fields that the payload of this id carries and
// leaves the rest at their initial values, so each event needs a new Record.
struct Record {
  uint16_t id = 0;
  uint32_t flags = 0;  // also the key of key events
  uint32_t modifiers = 0;
  _CX_INPUT_DATA data;
  POINT point{0, 0};
};

// The payload size an event needs; -1 for an id this system does not write.
int32_t PayloadSizeOf(uint16_t id) {
  switch (id) {
    case CX_CAPTURE_LBUTTON_DOWN:
    case CX_CAPTURE_LDRAG:
    case CX_CAPTURE_LBUTTON_UP:
      return kMousePayload;
    case CX_CAPTURE_RBUTTON_DOWN:
    case CX_CAPTURE_RBUTTON_UP:
      return kPointPayload;
    case CX_CAPTURE_KEY_DOWN:
    case CX_CAPTURE_KEY_UP:
      return kKeyPayload;
    default:
      return -1;
  }
}

// After kUnknown the file stands at the next record and the replay can go on. After kDamaged the
// position means nothing, so the replay has to stop.
enum class ReadResult { kRecord, kUnknown, kDamaged };

// Reads one record that starts `remaining` bytes before the end of the file.
// Leaves the file at the start of the next record unless damaged.
ReadResult ReadRecord(FILE* fp, int64_t remaining, Record& rec) {
  // Tag, id, time and payload size take 4 + 2 + 8 + 4 = 18 bytes. With fewer left there is no
  // complete header to read.
  if (remaining < kRecordHeader) {
    OutputError::PushLog(LOG_LEVEL_2, "play capture error: record cut short");
    return ReadResult::kDamaged;
  }
  char tag[5];
  ReadChars(fp, 4, tag);
  if (std::memcmp(tag, kRecordTag, 4) != 0) {
    OutputError::PushLog(LOG_LEVEL_2, "play capture error: record tag invalid");
    return ReadResult::kDamaged;
  }
  rec.id = ReadUInt16(fp);
  LogEventID(rec.id, ReadDouble(fp));
  const int32_t size = ReadInt32(fp);
  const int32_t needed = PayloadSizeOf(rec.id);
  // With 30 bytes remaining and an 18-byte header, at most 12 can be payload, so a size of 13 is
  // refused. A known event may carry more than it needs but not less. For an unknown id needed is
  // -1, and only the first two tests apply.
  if (size < 0 || size > remaining - kRecordHeader || (needed >= 0 && size < needed)) {
    OutputError::PushLog(LOG_LEVEL_2, "play capture error: payload size invalid");
    return ReadResult::kDamaged;
  }
  ReadResult result = ReadResult::kRecord;
  int32_t used = 0;
  // The payload size selects the layout, so the three constants must differ. A new event with an
  // existing layout needs no case here, only one in PayloadSizeOf and one in Deliver.
  switch (needed) {
    case kMousePayload:
      rec.flags = static_cast<uint32_t>(ReadInt32(fp));
      rec.data.x = ReadDouble(fp);
      rec.data.y = ReadDouble(fp);
      rec.data.p = ReadDouble(fp);
      rec.data.azimuth = ReadDouble(fp);
      rec.data.altitude = ReadDouble(fp);
      rec.data.random = ReadDouble(fp);
      used = needed;
      break;
    case kPointPayload:
      rec.flags = static_cast<uint32_t>(ReadInt32(fp));
      rec.point.x = ReadInt32(fp);
      rec.point.y = ReadInt32(fp);
      used = needed;
      break;
    case kKeyPayload:
      rec.flags = static_cast<uint32_t>(ReadInt32(fp));
      rec.modifiers = static_cast<uint32_t>(ReadInt32(fp));
      used = needed;
      break;
    default:
      OutputError::PushLog(LOG_LEVEL_1, "on PlayCapture unkown event id");
      result = ReadResult::kUnknown;
      break;
  }
  // Bytes of the payload this system does not know are skipped.
  if (size > used && std::fseek(fp, size - used, SEEK_CUR) != 0) throw CXFileIOException("fread");
  return result;
}

// The pointers handed out refer to rec, which lives for one pass of the replay loop, so a receiver
// must copy what it wants to keep.
void Deliver(CXEventCapture& capture, ICXEventCaptureTarget* target, Record& rec) {
  // Without a target the file is still read and checked, but nothing is delivered or recorded.
  if (target == nullptr) return;
  switch (rec.id) {
    case CX_CAPTURE_LBUTTON_DOWN:
      target->OnMouseLButtonDown(rec.flags, &rec.data);
      break;
    case CX_CAPTURE_LDRAG:
      // A drag has no handler of its own in the target and arrives as a move, with its recorded
      // flags.
      target->OnMouseMove(rec.flags, &rec.data);
      break;
    case CX_CAPTURE_LBUTTON_UP:
      target->OnMouseLButtonUp(rec.flags, &rec.data);
      break;
    case CX_CAPTURE_RBUTTON_DOWN:
    case CX_CAPTURE_RBUTTON_UP: {
      // Right button events go to the target's input receiver instead of the target itself. They
      // are also passed to capture, even when there is no receiver, and it writes them only while
      // a capture is running.
      const bool down = rec.id == CX_CAPTURE_RBUTTON_DOWN;
      if (down) {
        capture.OnMouseRButtonDown(rec.flags, &rec.point);
      } else {
        capture.OnMouseRButtonUp(rec.flags, &rec.point);
      }
      if (ICXGuiFrame* receiver = target->GetInputReceiver()) {
        if (down) {
          receiver->OnMouseRButtonDown(rec.flags, &rec.point);
        } else {
          receiver->OnMouseRButtonUp(rec.flags, &rec.point);
        }
      }
      break;
    }
    case CX_CAPTURE_KEY_DOWN:
      target->OnKeyboardDown(rec.flags, rec.modifiers);
      break;
    case CX_CAPTURE_KEY_UP:
      target->OnKeyboardUp(rec.flags, rec.modifiers);
      break;
    default:
      break;
  }
}

// Gives -1 when a seek fails. The seek back to the start is needed because PlayCapture reads the
// header right after this call.
int64_t FileLength(FILE* fp) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(fp);
  if (std::fseek(fp, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

// An unknown event is skipped and does not make the result false. A damaged record does, but the
// events before it have already been delivered and are not taken back.
bool CXEventCapture::PlayCapture(const char* path, ICXEventCaptureTarget* target) {
  FILE* raw = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (raw == nullptr) {
    OutputError::PushLog(LOG_LEVEL_2, "on PlayCapture, can't open ", path ? path : "");
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> fp(raw, &std::fclose);
  const int64_t length = FileLength(fp.get());

  try {
    char magic[5];
    // A file too short for its header throws here or at the version and is reported by the catch
    // below.
    ReadChars(fp.get(), 4, magic);
    if (std::memcmp(magic, kMagic, 4) != 0) {
      OutputError::PushLog(LOG_LEVEL_2, "play capture error: format invalid");
      return false;
    }
    if (ReadUInt16(fp.get()) != kVersion) {
      OutputError::PushLog(LOG_LEVEL_2, "play capture error: don't suppor version");
      return false;
    }
  } catch (const CXFileIOException&) {
    OutputError::PushLog(LOG_LEVEL_2, "play capture error: fread");
    return false;
  }

  for (;;) {
    const long pos = std::ftell(fp.get());
    // Records differ in length, so the position is asked for on each pass. ReadRecord either moves
    // forward by at least a header or fails, so the loop must end.
    if (pos < 0 || pos >= length) break;
    Record rec;
    ReadResult result;
    try {
      result = ReadRecord(fp.get(), length - pos, rec);
    } catch (const CXFileIOException&) {
      OutputError::PushLog(LOG_LEVEL_2, "play capture error: fread");
      return false;
    }
    if (result == ReadResult::kDamaged) return false;
    if (result == ReadResult::kRecord) Deliver(*this, target, rec);
  }
  return true;
}
