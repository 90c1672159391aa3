/*
 * Marks the undo list by its size and newest entry, so a step recorded since can be taken back.
 */
#include "canvex/HistoryMark.h"

#include "canvex/ImgFile.h"

HistoryMark::HistoryMark(const ImgFile& file)
    : size(file.GetUndoHandleSize()), newest(file.GetUndoHandleAt(static_cast<int>(file.GetUndoHandleSize()) - 1)) {}

bool TakeBackStepSince(ImgFile& file, const HistoryMark& before) {
  if (HistoryMark(file) == before) return false;
  file.Undo(1);
  file.DiscardLastUndone();
  return true;
}
