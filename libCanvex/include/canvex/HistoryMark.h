#pragma once
// Where a document's undo history stands before an operation runs: the
// number of entries and the newest one (a new entry changes the newest one
// even when a full history drops its oldest). An operation that is cancelled,
// or fails part way, after it recorded its step takes that step back with
// TakeBackStepSince, so the history and the pixels are as they were.
//
// GUI thread, as the history itself.

#include <cstdint>

class ImgFile;
class ImgFileHandle;

struct HistoryMark {
  uint64_t size;
  const ImgFileHandle* newest;

  explicit HistoryMark(const ImgFile& file);
  bool operator==(const HistoryMark&) const = default;
};

// When the history moved since `before`, undoes its newest step and drops it
// (it cannot be redone); true when a step was taken back.
bool TakeBackStepSince(ImgFile& file, const HistoryMark& before);
