// Kept apart: Xlib's headers define macros that clash with Qt's names.
#include <QGuiApplication>

#include "X11Keyboard.h"

// After every Qt header.
#include <X11/XKBlib.h>

bool SetX11CapsLock(bool on) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr) return false;
  const bool ok = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(display, False);
  return ok;
}
