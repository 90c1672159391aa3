// The capture file: its exact bytes, a replay of what was recorded, and
// hostile files that must end the replay cleanly.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "CaptureTarget.h"
#include "LogSession.h"
#include "TempDir.h"
#include "canvex/CXEventCapture.h"

namespace {

// Builds capture files byte by byte from little-endian helpers, so that what CXEventCapture writes
// can be compared exactly and what it reads can be damaged at a chosen place. A file is a 6-byte
// header followed by records of 18 bytes plus payload. Tests either record through StartCapture,
// the handlers and EndCapture, or write the bytes themselves; PlayCapture then feeds a
// RecordingTarget whose call list is compared. That list grows over successive replays, and log
// counts tell which error ended a run.
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(int32_t v) {
  std::string s;
  // The cast to unsigned keeps the shift well defined for negative values: -1 gives four FF bytes,
  // whatever the host's byte order.
  for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 0xFF);
  return s;
}
std::string Le64(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  std::string s;
  for (int i = 0; i < 8; ++i) s += char((bits >> (8 * i)) & 0xFF);
  return s;
}

const std::string kHeader = std::string("PVEC") + Le16(1);

// The fixed part is 4 + 2 + 8 + 4 = 18 bytes, with the size at offset 14. The size is passed apart
// from the payload so that a record can claim a length it does not have. The tag must supply at
// least four characters, as exactly four are copied.
std::string RecordBytes(uint16_t id, int32_t size, const std::string& payload, const char* tag = "evid") {
  return std::string(tag, 4) + Le16(id) + Le64(0.5) + Le32(size) + payload;
}
std::string KeyRecord(uint16_t id, uint32_t key, uint32_t mods) {
  return RecordBytes(id, 8, Le32(int32_t(key)) + Le32(int32_t(mods)));
}

// Members are destroyed in reverse order, so capture_ goes before the log session and the
// temporary folder it writes to.
class EventCaptureTest : public ::testing::Test {
 protected:
  TempDir dir_;
  LogSession log_;
  CXEventCapture capture_;
  RecordingTarget target_;
};

}  // namespace

TEST_F(EventCaptureTest, EmptyCaptureIsTheHeaderAlone) {
  const std::string path = dir_.File("empty.pvec");
  ASSERT_TRUE(capture_.StartCapture(path.c_str()));
  EXPECT_TRUE(capture_.IsCapturing());
  capture_.EndCapture();
  EXPECT_FALSE(capture_.IsCapturing());
  EXPECT_EQ(ReadAll(path), kHeader);
}

TEST_F(EventCaptureTest, ClickIsTwoRecordsThatReplayToTheSameCalls) {
  const std::string path = dir_.File("click.pvec");
  ASSERT_TRUE(capture_.StartCapture(path.c_str()));
  _CX_INPUT_DATA down{10.5, 20.25, 0.5, 1.0, 1.5, 0.125};
  _CX_INPUT_DATA up{11, 21, 0.25, 2.0, 0.5, 0.75};
  capture_.OnMouseLButtonDown(1, &down);
  capture_.OnMouseLButtonUp(0, &up);
  capture_.EndCapture();

  const std::string bytes = ReadAll(path);
  // A mouse record is 18 bytes plus a 52-byte payload, 4 for the flags and 6 * 8 for the doubles,
  // hence 70 and a file of 146.
  ASSERT_EQ(bytes.size(), 6u + 2 * 70);
  for (int r = 0; r < 2; ++r) {
    const std::string rec = bytes.substr(6 + 70 * r, 70);
    EXPECT_EQ(rec.substr(0, 4), "evid");
    EXPECT_EQ(rec.substr(4, 2), Le16(r == 0 ? 0 : 2));
    EXPECT_EQ(rec.substr(14, 4), Le32(52));
  }
  EXPECT_EQ(bytes.substr(6 + 18, 4), Le32(1));  // flags
  EXPECT_EQ(bytes.substr(6 + 22, 8), Le64(10.5));

  ASSERT_TRUE(capture_.PlayCapture(path.c_str(), &target_));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{Describe("ldown", 1, &down), Describe("lup", 0, &up)}));
  EXPECT_EQ(log_.Count(LOG_LEVEL_0, "event id = 2, diff_time = "), 2u);  // written and replayed
}

TEST_F(EventCaptureTest, KeysAndRightButtonsRoundTrip) {
  const std::string path = dir_.File("keys.pvec");
  ASSERT_TRUE(capture_.StartCapture(path.c_str()));
  capture_.OnKeyboardDown('z', 1);
  capture_.OnKeyboardUp('z', 1);
  POINT pt{-3, 400};
  capture_.OnMouseRButtonDown(2, &pt);
  capture_.OnMouseRButtonUp(0, &pt);
  capture_.EndCapture();

  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 6u + 2 * 26 + 2 * 30);
  EXPECT_EQ(bytes.substr(6, 26).substr(4, 2), Le16(5));
  EXPECT_EQ(bytes.substr(6 + 14, 12), Le32(8) + Le32('z') + Le32(1));

  std::vector<std::string> receiver_calls;
  RightButtonReceiver receiver;
  receiver.log = &receiver_calls;
  target_.receiver = &receiver;
  // Replaying while capturing copies the right-button records into the new file.
  const std::string copy = dir_.File("copy.pvec");
  ASSERT_TRUE(capture_.StartCapture(copy.c_str()));
  ASSERT_TRUE(capture_.PlayCapture(path.c_str(), &target_));
  capture_.EndCapture();
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"kdown 122 1", "kup 122 1"}));
  EXPECT_EQ(receiver_calls, (std::vector<std::string>{"rdown 2 0 -3,400", "rup 0 0 -3,400"}));
  // 66 bytes: the replayed key events reach the target without being recorded again, so the copy
  // holds the two right-button records alone.
  EXPECT_EQ(ReadAll(copy).size(), 6u + 2 * 30);

  // Without a receiver the right-button records go nowhere.
  target_.receiver = nullptr;
  receiver_calls.clear();
  ASSERT_TRUE(capture_.PlayCapture(path.c_str(), &target_));
  EXPECT_TRUE(receiver_calls.empty());
}

TEST_F(EventCaptureTest, RestartClosesTheFirstFileComplete) {
  const std::string first = dir_.File("a.pvec");
  const std::string second = dir_.File("b.pvec");
  ASSERT_TRUE(capture_.StartCapture(first.c_str()));
  capture_.OnKeyboardDown('a', 0);
  // No EndCapture comes between the two starts, so StartCapture itself has to close the first
  // file; a record left in a buffer would be absent from the replay below.
  ASSERT_TRUE(capture_.StartCapture(second.c_str()));
  capture_.OnKeyboardDown('b', 0);
  capture_.EndCapture();
  ASSERT_TRUE(capture_.PlayCapture(first.c_str(), &target_));
  ASSERT_TRUE(capture_.PlayCapture(second.c_str(), &target_));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"kdown 97 0", "kdown 98 0"}));
}

TEST_F(EventCaptureTest, CaptureThatCannotBeWrittenIsNotStarted) {
  EXPECT_FALSE(capture_.StartCapture(dir_.File("no/such/folder/x.pvec").c_str()));
  EXPECT_FALSE(capture_.IsCapturing());
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "on StartCapture, can't open "), 1u);
  // The header does not fit on a full device: the file is closed again.
  EXPECT_FALSE(capture_.StartCapture("/dev/full"));
  EXPECT_FALSE(capture_.IsCapturing());
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "start capture error: fwrite"), 1u);
  capture_.OnKeyboardDown('a', 0);  // not capturing: nothing happens
}

// A disk that fills up (EFBIG past 100 bytes, as ENOSPC) ends the capture
// with one ERROR record, whether a write while capturing finds it or only
// the close does: the last records wait in the stream's buffer until then.
TEST_F(EventCaptureTest, RecordsThatDoNotReachTheDiskAreReportedOnce) {
  struct Case {
    const char* what;
    int keys_before_full;  // written before the limit
    int keys_after_full;   // written under it, then the capture ends
  };
  // Five keys make 6 + 5 * 26 = 136 bytes, past the limit of 100 but few enough to wait in the
  // stream's buffer until the close. Four hundred make 10406, which overflows a usual stdio buffer
  // while the capture is still on.
  for (const Case& c : {Case{"at the close", 5, 0}, Case{"while capturing", 0, 400}}) {
    LogCapture records;
    const std::string path = dir_.File("full.pvec");
    ASSERT_TRUE(capture_.StartCapture(path.c_str()));
    for (int i = 0; i < c.keys_before_full; ++i) capture_.OnKeyboardDown('a', 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, which is the failure under test.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int i = 0; i < c.keys_after_full; ++i) capture_.OnKeyboardDown('a', 0);
    // Read before EndCapture, which would make it false in both cases: it tells whether the writes
    // themselves have already stopped the capture.
    const bool capturing = capture_.IsCapturing();
    capture_.EndCapture();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(capturing, c.keys_after_full == 0) << c.what;
    EXPECT_EQ(records.Count(LOG_LEVEL_2), 1u) << c.what;
    EXPECT_EQ(records.Count(LOG_LEVEL_2, "capture error: fwrite"), 1u) << c.what;
    // A file cut at 100 bytes ends inside a record: three keys end at 84, and a fourth would need
    // 110.
    EXPECT_FALSE(capture_.PlayCapture(path.c_str(), &target_)) << c.what;
  }
}

TEST_F(EventCaptureTest, UnknownEventIsSkippedByItsSize) {
  const std::string path = dir_.File("unknown.pvec");
  // The unknown payload is 16 bytes of 'x', so a skip by a wrong distance would not land on the
  // tag of the key record.
  WriteAll(path, kHeader + RecordBytes(9, 16, std::string(16, 'x')) + KeyRecord(5, 'q', 4));
  ASSERT_TRUE(capture_.PlayCapture(path.c_str(), &target_));
  EXPECT_EQ(log_.Count(LOG_LEVEL_1, "on PlayCapture unkown event id"), 1u);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"kdown 113 4"}));
}

TEST_F(EventCaptureTest, RefusedFilesCallNoHandler) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"other magic", std::string("PVEX") + Le16(1) + KeyRecord(5, 'a', 0), "play capture error: format invalid"},
      {"version 2", std::string("PVEC") + Le16(2) + KeyRecord(5, 'a', 0), "play capture error: don't suppor version"},
      {"short magic", "PV", "play capture error: fread"},
      {"no version", "PVEC", "play capture error: fread"},
  };
  for (const auto& c : cases) {
    LogCapture records;
    const std::string path = dir_.File("refused.pvec");
    WriteAll(path, c.bytes);
    EXPECT_FALSE(capture_.PlayCapture(path.c_str(), &target_)) << c.what;
    EXPECT_EQ(records.Count(LOG_LEVEL_2, c.error), 1u) << c.what;
  }
  EXPECT_FALSE(capture_.PlayCapture(dir_.File("missing.pvec").c_str(), &target_));
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "on PlayCapture, can't open "), 1u);
  EXPECT_TRUE(target_.calls.empty());
}

TEST_F(EventCaptureTest, DamagedRecordEndsTheReplayAfterTheGoodOnes) {
  const std::string good = KeyRecord(5, 'a', 0);
  const std::string mouse = RecordBytes(0, 52, Le32(1) + std::string(48, '\0'));
  struct Case {
    const char* what;
    std::string tail;
    const char* error;
    bool at_end = false;  // a cut record can only be the last
  };
  // Id 9 is unknown, so its size has to be checked before the skip: -1 would move backwards and
  // 0x7FFFFFFF far beyond the file. Cutting the click at 40 leaves 22 payload bytes against a
  // stated 52, which is why it counts as a size error and not as a short record.
  const Case cases[] = {
      {"wrong tag", RecordBytes(5, 8, Le32('b') + Le32(0), "evxx"), "record tag invalid"},
      {"negative size", RecordBytes(9, -1, ""), "payload size invalid"},
      {"size past the end", RecordBytes(9, 0x7FFFFFFF, "abc"), "payload size invalid"},
      {"payload too small for a click", RecordBytes(0, 8, Le32(1) + Le32(0)), "payload size invalid"},
      {"cut in the header", good.substr(0, 10), "record cut short", true},
      {"cut in the payload", mouse.substr(0, 40), "payload size invalid", true},
  };
  for (const auto& c : cases) {
    LogCapture records;
    RecordingTarget target;
    const std::string path = dir_.File("damaged.pvec");
    // The good record after the tail would show as a second call if the replay went on. A cut tail
    // gets none, because the 26 bytes added to a 10-byte stub would fill up its header.
    WriteAll(path, kHeader + good + c.tail + (c.at_end ? "" : good));
    EXPECT_FALSE(capture_.PlayCapture(path.c_str(), &target)) << c.what;
    EXPECT_EQ(target.calls, (std::vector<std::string>{"kdown 97 0"})) << c.what;
    EXPECT_EQ(records.Count(LOG_LEVEL_2), 1u) << c.what;
    EXPECT_EQ(records.Count(LOG_LEVEL_2, c.error), 1u) << c.what;
  }
}

TEST_F(EventCaptureTest, LargerPayloadOfAKnownEventIsSkippedPastItsFields) {
  const std::string path = dir_.File("larger.pvec");
  // Of the 12 payload bytes the event uses 8; the next record is found only if the 4 left over are
  // skipped as well. 'c' is 99 and 'd' is 100.
  WriteAll(path, kHeader + RecordBytes(6, 12, Le32('c') + Le32(2) + "more") + KeyRecord(5, 'd', 0));
  ASSERT_TRUE(capture_.PlayCapture(path.c_str(), &target_));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"kup 99 2", "kdown 100 0"}));
}
