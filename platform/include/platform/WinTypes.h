#pragma once
// Plain records and constants that the engine's interfaces share with its
// callers, in the forms the original program's interfaces used. Fields are
// 32-bit as the stored files and update records expect.
//
//  - HDC stands for a drawing surface (platform/DrawSurface.h), HMENU for a
//    menu of the menu model (platform/PopupMenu.h), HWND for a GUI window the
//    engine never looks into (the GUI's own handle, passed through).
//  - Colours (COLORREF) are 0x00BBGGRR: red in the low byte.
//  - Key codes are the virtual-key codes the GUI hands to the engine.

#include <cstdint>

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct POINT {
  int32_t x;
  int32_t y;
};

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);

class IDrawSurface;
struct CXMenu;

using HDC = IDrawSurface*;
using HMENU = CXMenu*;
using HWND = void*;
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

// One menu item as the menu helpers describe it (the layout of the Windows
// record on x86-64, 80 bytes). Only the fields the mask names are used.
struct MENUITEMINFOA {
  uint32_t cbSize;
  uint32_t fMask;
  uint32_t fType;
  uint32_t fState;
  uint32_t wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  uintptr_t dwItemData;
  char* dwTypeData;
  uint32_t cch;
  void* hbmpItem;
};
static_assert(sizeof(MENUITEMINFOA) == 80);

// MENUITEMINFOA::fMask
constexpr uint32_t MIIM_STATE = 0x0001;
constexpr uint32_t MIIM_ID = 0x0002;
constexpr uint32_t MIIM_SUBMENU = 0x0004;
constexpr uint32_t MIIM_CHECKMARKS = 0x0008;
constexpr uint32_t MIIM_TYPE = 0x0010;  // type and, for string items, the text
constexpr uint32_t MIIM_DATA = 0x0020;
constexpr uint32_t MIIM_STRING = 0x0040;
constexpr uint32_t MIIM_BITMAP = 0x0080;
constexpr uint32_t MIIM_FTYPE = 0x0100;
// MENUITEMINFOA::fType
constexpr uint32_t MFT_STRING = 0x0000;
constexpr uint32_t MFT_SEPARATOR = 0x0800;
constexpr uint32_t MFT_RADIOCHECK = 0x0200;
// MENUITEMINFOA::fState
constexpr uint32_t MFS_ENABLED = 0x0000;
constexpr uint32_t MFS_GRAYED = 0x0003;
constexpr uint32_t MFS_DISABLED = MFS_GRAYED;
constexpr uint32_t MFS_CHECKED = 0x0008;
constexpr uint32_t MFS_DEFAULT = 0x1000;
// Flags of CXMenuMG::TrackPopupCXMenu
constexpr uint32_t TPM_LEFTALIGN = 0x0000;
constexpr uint32_t TPM_TOPALIGN = 0x0000;
constexpr uint32_t TPM_LEFTBUTTON = 0x0000;
constexpr uint32_t TPM_RIGHTBUTTON = 0x0002;
constexpr uint32_t TPM_CENTERALIGN = 0x0004;
constexpr uint32_t TPM_RIGHTALIGN = 0x0008;
constexpr uint32_t TPM_VCENTERALIGN = 0x0010;
constexpr uint32_t TPM_BOTTOMALIGN = 0x0020;
constexpr uint32_t TPM_NONOTIFY = 0x0080;
constexpr uint32_t TPM_RETURNCMD = 0x0100;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes;
// the engine receives them folded to lower case.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n for n = 0..9
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn, n = 1..24
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
