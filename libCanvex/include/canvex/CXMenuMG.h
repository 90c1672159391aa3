#pragma once
// Building menus in the engine, the GUI and the plug-ins: CXMenuItemInfo
// describes one item as a Windows menu-item record does, CXMenuMG makes,
// fills, shows and destroys menus of the menu model (platform/PopupMenu.h).
//
// Texts are UTF-8. CXMenuItemInfo owns nothing: the text pointer and the
// submenu stay the caller's until the item is inserted; the menu then keeps
// a copy of the text and owns the submenu. A menu made by CreateCXMenu or
// CreateCXPopupMenu belongs to the caller until DestroyCXMenu (or until it is
// inserted as a submenu).
//
// GUI thread only (the popup hook shows menus modally on it).

#include "platform/PopupMenu.h"
#include "platform/WinTypes.h"

class CXMenuItemInfo {
 public:
  CXMenuItemInfo();
  virtual ~CXMenuItemInfo() = default;
  CXMenuItemInfo(const CXMenuItemInfo&) = default;
  CXMenuItemInfo& operator=(const CXMenuItemInfo&) = default;

  void SetMask(unsigned mask) { m_info.fMask = mask; }
  void SetID(unsigned id) { m_info.wID = id; }
  void SetType(unsigned type) { m_info.fType = type; }
  void SetState(unsigned state) { m_info.fState = state; }
  void SetSubMenu(HMENU menu) { m_info.hSubMenu = menu; }
  void SetTypeData(char* text) { m_info.dwTypeData = text; }
  void SetCch(unsigned cch) { m_info.cch = cch; }

  MENUITEMINFOA* GetCXMenuItemInfo() { return &m_info; }
  const MENUITEMINFOA* GetCXMenuItemInfo() const { return &m_info; }

 private:
  MENUITEMINFOA m_info;
};

class CXMenuMG {
 public:
  static HMENU CreateCXMenu();
  static HMENU CreateCXPopupMenu();
  // Destroys the menu and its submenus; a menu that is some item's submenu
  // is taken out of that item first. False for null.
  static bool DestroyCXMenu(HMENU menu);
  // Inserts the item before the item at position `item` (by_position
  // non-zero; a position past the end appends) or before the item whose id
  // is `item`, searched in submenus too. Non-zero on success; 0 for a null
  // menu or record, a record of the wrong size, an id not found, or a
  // submenu that already belongs to a menu (or would contain its parent).
  static int InsertCXMenuItem(HMENU menu, unsigned item, int by_position, CXMenuItemInfo* info);
  // Shows the popup menu at screen position (x, y) through the GUI's popup
  // hook. With TPM_RETURNCMD: the chosen id, or 0. Without it: non-zero when
  // the menu was shown (the GUI then sends the chosen id to `owner` as a
  // command), 0 when it could not be shown. `reserved` and `rect` are not
  // used.
  static int TrackPopupCXMenu(HMENU menu, unsigned flags, int x, int y, int reserved, HWND owner,
                              const RECT* rect);
};
