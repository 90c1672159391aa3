#pragma once
// The one engine object of the program and the GUI's two hook switches.
//
// main() owns the engine and registers it here before any window is made;
// windows reach it through CxEngine(). The switches are read by the key hook
// and the canvas view's wheel handling on the GUI thread; dialogs that take
// typed text clear g_KeyHookEnabled while they are up (KeyHookPause).

#include <atomic>

class Canvex;

Canvex& CxEngine();
void SetCxEngine(Canvex* engine);

extern std::atomic<bool> g_KeyHookEnabled;
extern std::atomic<bool> g_WheelHookEnabled;

// Clears g_KeyHookEnabled for its lifetime; the last of several pauses (two
// modeless dialogs, a modal one over another) sets it back to true. GUI
// thread only.
class KeyHookPause {
 public:
  KeyHookPause();
  ~KeyHookPause();
  KeyHookPause(const KeyHookPause&) = delete;
  KeyHookPause& operator=(const KeyHookPause&) = delete;
};
