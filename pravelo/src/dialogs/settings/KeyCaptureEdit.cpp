#include "dialogs/settings/KeyCaptureEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "KeyHook.h"
#include "canvex/CXKeyCode.h"
#include "dialogs/settings/KeyCodeText.h"

namespace {
constexpr unsigned kVkAlt = 0x12;
}

CKeyCaptureEdit::CKeyCaptureEdit(AltKeys alt, QWidget* parent) : QLineEdit(parent), m_Alt(alt) {
  // Read-only: no pasting, no typing; the text is set from the keys alone.
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CKeyCaptureEdit::Clear() {
  m_Key = kNoKey;
  clear();
}

bool CKeyCaptureEdit::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Every key belongs to the edit, none to the window's shortcuts.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    // Tab would move the focus away before keyPressEvent sees it.
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      keyPressEvent(ke);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CKeyCaptureEdit::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

bool CKeyCaptureEdit::CodeOf(const QKeyEvent* event, uint32_t* code) const {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool alt_taken = m_Alt == AltKeys::kTaken;
  switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return false;
    case Qt::Key_Alt:
      if (!alt_taken) return false;
      // The Alt key alone, with whatever else is held.
      *code = CXComposeKeyCode(kVkAlt, KeyModifierBits(mods) | CX_KEY_MOD_ALT);
      return true;
    default:
      break;
  }
  if ((mods & Qt::AltModifier) && !alt_taken) return false;
  const unsigned vk = QtKeyToVirtualKey(event->key(), mods & Qt::KeypadModifier);
  if (vk == 0) return false;
  *code = CXComposeKeyCode(CXKeyFromVirtualKey(vk), KeyModifierBits(mods));
  return true;
}

void CKeyCaptureEdit::keyPressEvent(QKeyEvent* event) {
  event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit Committed();
      return;
    case Qt::Key_Escape:
      emit Cancelled();
      return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      Clear();
      return;
    default:
      break;
  }
  uint32_t code = 0;
  if (!CodeOf(event, &code)) return;
  if (m_CanTake && !m_CanTake(code)) return;
  m_Key = static_cast<int>(code);
  setText(KeyCodeText(code));
}
