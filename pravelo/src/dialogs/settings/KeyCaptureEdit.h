#pragma once
// The edit that takes a key for the key map: pressing a key (with Ctrl,
// Shift and, where the edit takes them, Alt) shows it as text and keeps its
// key code, the code the key hook hands the engine for the same press.
// Typed characters never reach the text.
// - Enter commits (Committed), Escape gives up (Cancelled).
// - Backspace, Delete and Tab clear the text and the key: committing then
//   removes the binding.
// - Ctrl, Shift and the Windows key alone take nothing; so does Alt alone
//   and every Alt combination in an edit that does not take Alt. An edit
//   that takes Alt takes Alt alone as the key "Alt" (0x2012).
// - A key that runs a menu command of the window owning the dialog (Ctrl+S
//   saves) is refused with an alert: that command would take the press.
// - Every other key is offered to m_CanTake, which may refuse it (and tell
//   the user why); a refused key changes neither text nor key.
//
// GUI thread only.

#include <cstdint>
#include <functional>

#include <QLineEdit>

class CKeyCaptureEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum class AltKeys { kIgnored, kTaken };
  static constexpr int kNoKey = -1;

  CKeyCaptureEdit(AltKeys alt, QWidget* parent);

  int CapturedKey() const { return m_Key; }
  // Empty text, no key: the state the edit opens in.
  void Clear();

  std::function<bool(uint32_t code)> m_CanTake;

 signals:
  void Committed();
  void Cancelled();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // The key code of a press, or false for a press that takes nothing.
  bool CodeOf(const QKeyEvent* event, uint32_t* code) const;

  AltKeys m_Alt;
  int m_Key = kNoKey;
};

// The shortcut page's edit: no Alt.
class CShortCutKeyEdit : public CKeyCaptureEdit {
  Q_OBJECT
 public:
  explicit CShortCutKeyEdit(QWidget* parent) : CKeyCaptureEdit(AltKeys::kIgnored, parent) {}
};

// The tool-shift page's edit: Alt combinations and Alt alone.
class CToolShiftKeyEdit : public CKeyCaptureEdit {
  Q_OBJECT
 public:
  explicit CToolShiftKeyEdit(QWidget* parent) : CKeyCaptureEdit(AltKeys::kTaken, parent) {}
};
