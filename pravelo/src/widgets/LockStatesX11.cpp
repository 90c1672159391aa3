// The X server's lock indicators. Kept apart: Xlib's headers define macros
// (KeyPress, None, Bool) that clash with Qt's names.
#include <QGuiApplication>

#include "widgets/LockIndicators.h"

// After every Qt header.
#include <X11/XKBlib.h>

std::array<bool, 3> ReadLockStates() {
  std::array<bool, 3> on{};
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr) return on;
  // By the indicators' names: their bit positions differ between keyboards.
  static const char* const kNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
  for (size_t i = 0; i < on.size(); ++i) {
    const Atom name = XInternAtom(display, kNames[i], True);
    Bool state = False;
    if (name != None && XkbGetNamedIndicator(display, name, nullptr, &state, nullptr, nullptr)) {
      on[i] = state != False;
    }
  }
  return on;
}

