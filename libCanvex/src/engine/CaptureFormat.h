#pragma once
// The fixed parts of the input-event capture file, shared by its writer and
// its replay.

#include <cstdint>

namespace cx::capture {

inline constexpr char kMagic[] = "PVEC";
inline constexpr char kRecordTag[] = "evid";
inline constexpr int kVersion = 1;
// Bytes of a record before its payload: tag, id, time, payload size.
inline constexpr int64_t kRecordHeader = 4 + 2 + 8 + 4;
inline constexpr int32_t kMousePayload = 4 + 6 * 8;
inline constexpr int32_t kPointPayload = 4 + 4 + 4;
inline constexpr int32_t kKeyPayload = 4 + 4;

// The INFO record naming one record's id and time.
void LogEventID(uint16_t id, double time_ms);

}  // namespace cx::capture
