#pragma once
// Marks a call into a receiver (the running command or the selected tool) in
// progress. A command ended meanwhile (because the receiver started another
// command) is ended and released once the outermost such call returns, so no
// command is deleted while its code is on the stack.

#include "canvex/Canvex.h"

class Canvex::CommandCallScope {
 public:
  explicit CommandCallScope(Canvex* cx) : cx_(cx) { ++cx_->m_ReceiverCallDepth; }
  ~CommandCallScope() {
    if (--cx_->m_ReceiverCallDepth == 0 && !cx_->m_DeferredEndCommands.empty()) cx_->EndDeferredCommands();
  }
  CommandCallScope(const CommandCallScope&) = delete;
  CommandCallScope& operator=(const CommandCallScope&) = delete;

 private:
  Canvex* cx_;
};
