#include "KeyHook.h"

#include <utility>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "AppEngine.h"
#include "canvex/CXKeyCode.h"
#include "canvex/Canvex.h"

namespace {

struct KeyPair {
  int qt;
  unsigned vk;
};

// Keys outside the letter, digit and function-key runs. Shifted symbols map
// to the key that types them on a US keyboard.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},      {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},     {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},     {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},   {Qt::Key_Slash, 0xBF},    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},  {Qt::Key_Exclam, '1'},    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},  {Qt::Key_ParenRight, '0'},
    // The keypad's 5 without Num Lock, and the Japanese keyboard's
    // conversion keys beside the space bar.
    {Qt::Key_Clear, 0x0C},     {Qt::Key_Henkan, 0x1C},   {Qt::Key_Muhenkan, 0x1D},
};

unsigned KeypadVirtualKey(int qt_key) {
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return 0x60 + (qt_key - Qt::Key_0);
  switch (qt_key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma:
    case Qt::Key_Delete: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
  }
}

// The key goes to a widget that takes typed text (a line edit, a spin box;
// not a read-only one).
bool TakesText(QWindow* window) {
  const QObject* focus = window->focusObject();
  return focus != nullptr && focus->isWidgetType() &&
         static_cast<const QWidget*>(focus)->testAttribute(Qt::WA_InputMethodEnabled);
}

// The key goes to a dialog (an alert, the About box, the window list) or a
// pop-up (a menu, the brush-size slider): it is that window's key (Space
// presses a dialog's button), not one for the canvas behind it.
bool GoesToOwnWindow(QWindow* window) {
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() != window) continue;
    return qobject_cast<const QDialog*>(w) != nullptr || w->windowType() == Qt::Popup;
  }
  return false;
}

// The key as the keyboard's own key: the same from press to release while
// Shift changes what it types ("1" goes down and "!" comes up). Its Qt key
// where the platform gives no scan code.
qint64 PhysicalKey(const QKeyEvent* ke) {
  return ke->nativeScanCode() != 0 ? (qint64{1} << 32) | ke->nativeScanCode() : qint64{ke->key()};
}

unsigned OwnModifierBit(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Control: return CX_KEY_MOD_CTRL;
    case Qt::Key_Shift: return CX_KEY_MOD_SHIFT;
    case Qt::Key_Alt: return CX_KEY_MOD_ALT;
    default: return 0;
  }
}

}  // namespace

unsigned QtKeyToVirtualKey(int qt_key, bool keypad) {
  if (keypad) {
    if (unsigned vk = KeypadVirtualKey(qt_key)) return vk;
  }
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 0x70 + (qt_key - Qt::Key_F1);
  for (const KeyPair& k : kKeys) {
    if (k.qt == qt_key) return k.vk;
  }
  return 0;
}

unsigned KeyModifierBits(Qt::KeyboardModifiers modifiers) {
  unsigned bits = 0;
  if (modifiers & Qt::ControlModifier) bits |= CX_KEY_MOD_CTRL;
  if (modifiers & Qt::ShiftModifier) bits |= CX_KEY_MOD_SHIFT;
  if (modifiers & Qt::AltModifier) bits |= CX_KEY_MOD_ALT;
  return bits;
}

KeyHookFilter::KeyHookFilter(QObject* parent) : QObject(parent) {
  m_ReleaseTimer.setSingleShot(true);
  m_ReleaseTimer.setInterval(kRepeatWindowMs);
  connect(&m_ReleaseTimer, &QTimer::timeout, this, &KeyHookFilter::FlushRelease);
}

void KeyHookFilter::FlushRelease() {
  m_ReleaseTimer.stop();
  if (!m_Pending.active) return;
  m_Pending.active = false;
  m_Held.erase(m_Pending.id);
  CxEngine().OnKeyboardUp(m_Pending.key, m_Pending.modifiers);
}

void KeyHookFilter::ReleaseHeldKeys() {
  FlushRelease();
  const std::map<qint64, Held> held = std::exchange(m_Held, {});
  for (const auto& entry : held) CxEngine().OnKeyboardUp(entry.second.key, entry.second.modifiers);
}

bool KeyHookFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::ApplicationDeactivate) {
    ReleaseHeldKeys();
    return QObject::eventFilter(watched, event);
  }
  if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWindowType()) {
    const auto* ke = static_cast<QKeyEvent*>(event);
    // A release Qt knows to be a repeat is not the key going up.
    if (t == QEvent::KeyRelease && ke->isAutoRepeat()) return QObject::eventFilter(watched, event);
    const qint64 id = PhysicalKey(ke);
    if (t == QEvent::KeyPress && m_Pending.active && m_Pending.id == id) {
      // The release just before was the key repeating.
      m_Pending.active = false;
      m_ReleaseTimer.stop();
    }
    FlushRelease();
    const unsigned mods = KeyModifierBits(ke->modifiers());
    if (t == QEvent::KeyRelease) {
      // Only the release of a press the engine got: a press that went into
      // a text box (Enter ending a layer name's edit) comes up after the box
      // gave the focus back, and the engine, which hands releases to the
      // tool as key presses, took it for its own (Enter added the ellipse
      // being drawn). It comes up as the key that went down, whatever Shift
      // made of it since.
      if (const auto held = m_Held.find(id); held != m_Held.end()) {
        m_Pending = {true, id, held->second.key, mods};
        m_ReleaseTimer.start();
      }
      return QObject::eventFilter(watched, event);
    }
    const unsigned vk = QtKeyToVirtualKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);
    // With Ctrl or Alt held the key is a shortcut even there (Ctrl+Z undoes).
    auto* window = static_cast<QWindow*>(watched);
    const bool typed = (mods & (CX_KEY_MOD_CTRL | CX_KEY_MOD_ALT)) == 0 && TakesText(window);
    if (vk != 0 && g_KeyHookEnabled && !typed && !GoesToOwnWindow(window)) {
      const unsigned key = CXKeyFromVirtualKey(vk);
      // A modifier key going down counts as held, so the Alt key alone
      // arrives as Alt with its Alt bit whatever the platform reports.
      const unsigned down_mods = mods | OwnModifierBit(ke->key());
      m_Held[id] = {key, down_mods};
      CxEngine().OnKeyboardDown(key, down_mods);
    }
  }
  return QObject::eventFilter(watched, event);
}
