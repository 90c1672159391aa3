#pragma once
// The key hook: an application event filter that hands every key press and
// release to the engine as a Windows virtual-key code (through
// CXKeyFromVirtualKey) with the modifier bits Ctrl 1, Shift 2, Alt 4. It
// swallows nothing: the key goes on to Qt as usual.
//
// Auto-repeated releases (X11 sends a release before each repeated press)
// are not handed on; auto-repeated presses are.
//
// A key event travels from the top-level window to the focus widget and the
// filter sees it at each stop; only the stop at the window (QWindow) is
// handed on, so the engine gets each key exactly once.
//
// GUI thread only.

#include <QObject>

class QKeyEvent;

// The Windows virtual-key code of a Qt key event (US layout for the symbol
// keys); 0 for a key without one. Keypad keys give their VK_NUMPAD codes.
unsigned QtKeyToVirtualKey(int qt_key, bool keypad);
unsigned KeyModifierBits(Qt::KeyboardModifiers modifiers);

class KeyHookFilter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
