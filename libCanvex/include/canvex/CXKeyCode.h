#pragma once
// Keys as the engine receives them. The GUI turns a virtual-key code into
// the key it passes to Canvex::OnKeyboardDown / OnKeyboardUp with
// CXKeyFromVirtualKey: letters become their lower-case character codes
// ('A' -> 'a'), so shortcuts read as letters. The virtual keys that share
// 0x61-0x7A with the lower-case letters (the numeric keypad and F1-F11) are
// moved above the byte range (0x100 + code), so a keypad or function key
// never triggers a letter's binding. Every other key passes unchanged.
//
// The key map's key code adds the modifier bits CX_KEY_CTRL, CX_KEY_SHIFT
// and CX_KEY_ALT (CXKeyMap.h) for the CX_KEY_MOD_* flags (ICXGuiFrame.h).

#include <cstdint>

#include "canvex/CXKeyMap.h"
#include "canvex/ICXGuiFrame.h"

inline constexpr unsigned CX_KEY_NON_LETTER_BASE = 0x100;

constexpr unsigned CXKeyFromVirtualKey(unsigned vk) {
  if (vk >= 'A' && vk <= 'Z') return vk + ('a' - 'A');
  if (vk >= 'a' && vk <= 'z') return CX_KEY_NON_LETTER_BASE + vk;
  return vk;
}

constexpr uint32_t CXComposeKeyCode(unsigned key, unsigned modifiers) {
  uint32_t code = key;
  if (modifiers & CX_KEY_MOD_CTRL) code |= CX_KEY_CTRL;
  if (modifiers & CX_KEY_MOD_SHIFT) code |= CX_KEY_SHIFT;
  if (modifiers & CX_KEY_MOD_ALT) code |= CX_KEY_ALT;
  return code;
}
