#include "dialogs/settings/KeyCaptureEdit.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

#include "KeyHook.h"
#include "canvex/CXKeyCode.h"
#include "canvex/OutputError.h"
#include "dialogs/settings/KeyCodeText.h"

namespace {
constexpr unsigned kVkAlt = 0x12;

// The command of the window that owns the dialog (a menu item such as
// "上書き保存" on Ctrl+S) that the press runs, if any: Qt runs it before the
// key hook sees the key, so a binding of the key map would never run (or
// would run only while the command is greyed out).
const QAction* OwnerCommandOn(const QWidget* edit, const QKeyEvent* event) {
  const QWidget* owner = edit->window()->parentWidget();
  if (owner == nullptr) return nullptr;
  const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
  for (const QAction* action : owner->window()->findChildren<QAction*>()) {
    if (action->shortcuts().contains(pressed)) return action;
  }
  return nullptr;
}

}  // namespace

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
  if (const QAction* command = OwnerCommandOn(this, event)) {
    const QString name = QString(command->text()).remove(QLatin1Char('&'));
    OutputError::Alert(QStringLiteral("ショートカット %1 と重複しています。").arg(name).toUtf8().constData());
    return;
  }
  if (m_CanTake && !m_CanTake(code)) return;
  m_Key = static_cast<int>(code);
  setText(KeyCodeText(code));
}
