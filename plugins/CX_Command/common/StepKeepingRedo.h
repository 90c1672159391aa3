#pragma once
// Runs the part of a command's Run that records its step and fills it in.
// Recording deletes the steps the user could redo; when the filling fails part
// way (memory runs short) the step is taken back here, and as nothing stays
// recorded those steps come back. The failure goes on to the engine, which
// tells the user. A step that is recorded and kept drops them, as it would.
//
// GUI thread only, as the history.

#include <utility>

#include "canvex/HistoryMark.h"
#include "canvex/ImgFile.h"
#include "canvex/RedoStepsAside.h"

namespace cxcmd {

template <class Step>
void RunStepKeepingRedo(ImgFile& file, Step&& step) {
  const HistoryMark before(file);
  const RedoStepsAside redo_steps(file);
  try {
    std::forward<Step>(step)();
  } catch (...) {
    // Before the steps come back: they follow only the history as it stood.
    TakeBackStepSince(file, before);
    throw;
  }
}

}  // namespace cxcmd
