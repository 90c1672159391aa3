#pragma once
// The key hook: an application event filter that hands every key press and
// release to the engine as a Windows virtual-key code (through
// CXKeyFromVirtualKey) with the modifier bits Ctrl 1, Shift 2, Alt 4. It
// swallows nothing: the key goes on to Qt as usual.
//
// A held key repeats on X11 as release/press pairs, and Qt does not always
// mark them as auto-repeated (on some servers it marks only a few). A
// release is therefore handed on only once no press of the same key follows
// within kRepeatWindowMs: a release with such a press behind it is the key
// repeating, not going up. Releases marked auto-repeated are never handed
// on; repeated presses are (a shortcut runs on each, as key repeat does).
// A pending release is handed on at once when another key comes.
//
// A key event travels from the top-level window to the focus widget and the
// filter sees it at each stop; only the stop at the window (QWindow) is
// handed on, so the engine gets each key exactly once.
//
// A key typed into a text box (the navigator's zoom number, an opacity box)
// is text, not a shortcut: presses going to a widget that takes text input
// are not handed on, so typing "h" there does not mirror the canvas (keys
// with Ctrl or Alt held stay shortcuts: Ctrl+Z there undoes). Keys going to
// a dialog or a pop-up (a menu) are that window's, none of them handed on:
// Space dismissing an alert does not leave the pan tool behind it.
//
// A key gets its release only when the engine got its press, and every key
// whose press the engine got gets its release too: one that comes
// up while the hook is paused (a dialog opened while space pans) is handed
// on all the same, and when the program loses the keyboard (another
// program's window comes to the front) every key still held is released
// then, as its own release goes elsewhere. Otherwise a tool shift such as
// space-pan stayed on until some later key came up. A release is matched to
// its press by the keyboard's key (its scan code), not by what it types:
// Shift pressed while "1" is held makes it come up as "!".
//
// GUI thread only.

#include <map>

#include <QObject>
#include <QTimer>

class QKeyEvent;

// The Windows virtual-key code of a Qt key event (US layout for the symbol
// keys); 0 for a key without one. Keypad keys give their VK_NUMPAD codes.
unsigned QtKeyToVirtualKey(int qt_key, bool keypad);
unsigned KeyModifierBits(Qt::KeyboardModifiers modifiers);

class KeyHookFilter : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRepeatWindowMs = 30;

  explicit KeyHookFilter(QObject* parent = nullptr);
  // A release waiting to show it is not a repeat (tests wait on it).
  bool HasPendingRelease() const { return m_Pending.active; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FlushRelease();
  // Hands on the release of every key still held.
  void ReleaseHeldKeys();

  struct Pending {
    bool active = false;
    qint64 id = 0;  // the physical key
    unsigned key = 0, modifiers = 0;
  };
  Pending m_Pending;
  // Keys whose press the engine got and whose release it has not: the
  // physical key (scan code, else Qt key) to the engine's key and the
  // modifiers at the press.
  struct Held {
    unsigned key = 0, modifiers = 0;
  };
  std::map<qint64, Held> m_Held;
  QTimer m_ReleaseTimer;
};
