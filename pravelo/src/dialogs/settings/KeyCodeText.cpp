/*
 * Builds the text of a key code in one pass: KeyCodeText strips the modifier bits, writes a prefix
 * for each one set, in the fixed order Ctrl, Shift, Alt, and appends what KeyName gives for the
 * rest. KeyName tries ranges first, then the table, then falls back to a number, so no key ends up
 * without text.
 */
#include "dialogs/settings/KeyCodeText.h"

#include "canvex/CXKeyCode.h"
#include "canvex/CXKeyMap.h"

namespace {

constexpr unsigned kVkAlt = 0x12;

struct NamedKey {
  unsigned vk;
  const char* name;
};

constexpr NamedKey kNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},      {0x0C, "Clear"},    {0x0D, "Enter"},     {0x10, "Shift"},
    {0x11, "Ctrl"},      {0x12, "Alt"},      {0x13, "Pause"},    {0x14, "CapsLock"},  {0x1B, "Esc"},
    {0x1C, "変換"},      {0x1D, "無変換"},   {0x20, "Space"},
    {0x21, "PageUp"},    {0x22, "PageDown"}, {0x23, "End"},      {0x24, "Home"},      {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},    {0x28, "Down"},     {0x2C, "PrintScreen"}, {0x2D, "Insert"},
    {0x2E, "Delete"},    {0x5B, "Win"},      {0x5D, "Menu"},     {0x6A, "Num*"},      {0x6B, "Num+"},
    {0x6D, "Num-"},      {0x6E, "Num."},     {0x6F, "Num/"},     {0x90, "NumLock"},   {0x91, "ScrollLock"},
    {0xBA, ";"},         {0xBB, "="},        {0xBC, ","},        {0xBD, "-"},         {0xBE, "."},
    {0xBF, "/"},         {0xC0, "`"},        {0xDB, "["},        {0xDC, "\\"},        {0xDD, "]"},
    {0xDE, "'"},
};

// The virtual key a key of the key map came from (see CXKeyFromVirtualKey).
unsigned VirtualKeyOf(uint32_t key) {
  if (key >= CX_KEY_NON_LETTER_BASE) return key - CX_KEY_NON_LETTER_BASE;
  return key;
}

// Letters must be tested before the virtual-key ranges, because the numbers overlap: 'a' is 0x61,
// which as a virtual key is Num1. Past that test, 0x63 gives "Num3" and 0x74 gives "F5" (0x74 -
// 0x70 + 1).
QString KeyName(uint32_t key) {
  if (key >= 'a' && key <= 'z') return QString(QChar(static_cast<char16_t>(key)));
  const unsigned vk = VirtualKeyOf(key);
  if (vk >= '0' && vk <= '9') return QString(QChar(static_cast<char16_t>(vk)));
  if (vk >= 0x60 && vk <= 0x69) return QStringLiteral("Num%1").arg(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x70 + 1);
  for (const NamedKey& k : kNames) {
    if (k.vk == vk) return QString::fromUtf8(k.name);
  }
  return QStringLiteral("0x%1").arg(key, 2, 16, QLatin1Char('0'));
}

}  // namespace

uint32_t KeyOfCode(uint32_t code) { return code & ~(CX_KEY_CTRL | CX_KEY_SHIFT | CX_KEY_ALT); }

QString KeyCodeText(uint32_t code) {
  if (code == CX_KEY_NONE) return QString();
  const uint32_t key = KeyOfCode(code);
  QString text;
  if (code & CX_KEY_CTRL) text += QStringLiteral("Ctrl+");
  if (code & CX_KEY_SHIFT) text += QStringLiteral("Shift+");
  // Alt alone is 0x2012: the mask leaves 0x12, which matches here, so the text is "Alt" and not
  // "Alt+Alt".
  if ((code & CX_KEY_ALT) && key != kVkAlt) text += QStringLiteral("Alt+");
  return text + KeyName(key);
}
