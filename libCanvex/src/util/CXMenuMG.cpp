/*
 * Builds trees of menus, fills them from item records and shows them as popups. A new menu belongs
 * to the caller until InsertCXMenuItem attaches it as a submenu; from then on the parent's item
 * owns it, and the parent link tells DestroyCXMenu which of the two cases it has.
 */
#include "canvex/CXMenuMG.h"

#include <cstring>

CXMenuItemInfo::CXMenuItemInfo() {
  std::memset(&m_info, 0, sizeof(m_info));
  // InsertCXMenuItem refuses a record whose cbSize is not this size.
  m_info.cbSize = sizeof(m_info);
}

namespace {

// The menu that holds the item with `id` (searched depth-first) and the
// item's index there.
bool FindById(CXMenu* menu, uint32_t id, CXMenu*& owner, size_t& index) {
  for (size_t i = 0; i < menu->items.size(); ++i) {
    if (menu->items[i].id == id && !menu->items[i].separator) {
      owner = menu;
      index = i;
      return true;
    }
    if (menu->items[i].submenu && FindById(menu->items[i].submenu.get(), id, owner, index)) {
      return true;
    }
  }
  return false;
}

}  // namespace

HMENU CXMenuMG::CreateCXMenu() { return new CXMenu(); }

HMENU CXMenuMG::CreateCXPopupMenu() {
  HMENU m = new CXMenu();
  m->popup = true;
  return m;
}

bool CXMenuMG::DestroyCXMenu(HMENU menu) {
  if (!menu) return false;
  if (CXMenu* parent = menu->parent) {
    // The parent's item owns the menu, so it must be released there; a plain delete would leave
    // that item with a dangling pointer.
    for (CXMenuItem& item : parent->items) {
      if (item.submenu.get() == menu) {
        item.submenu.reset();  // deletes `menu` and its submenus
        return true;
      }
    }
  }
  delete menu;
  return true;
}

// A position past the end appends. An id places the new item before the one found, in whichever
// submenu holds it. Every refusal comes before ownership moves, so on 0 the caller still owns the
// submenu.
int CXMenuMG::InsertCXMenuItem(HMENU menu, unsigned item, int by_position, CXMenuItemInfo* info) {
  if (!menu || !info) return 0;
  const MENUITEMINFOA& r = *info->GetCXMenuItemInfo();
  if (r.cbSize != sizeof(MENUITEMINFOA)) return 0;

  CXMenu* target = menu;
  size_t index = menu->items.size();
  if (by_position) {
    if (item < menu->items.size()) index = item;
  } else if (!FindById(menu, item, target, index)) {
    return 0;
  }

  HMENU sub = (r.fMask & MIIM_SUBMENU) ? r.hSubMenu : nullptr;
  if (sub) {
    // A menu with a parent already has an owner, and a second one would delete it twice.
    if (sub->parent) return 0;
    // A menu without a parent can still be the root above target; attaching it there would close a
    // ring of ownership.
    for (CXMenu* m = target; m; m = m->parent) {
      if (m == sub) return 0;  // a menu inside itself
    }
  }

  CXMenuItem it;
  uint32_t type = 0;
  if (r.fMask & (MIIM_FTYPE | MIIM_TYPE)) type = r.fType;
  it.separator = (type & MFT_SEPARATOR) != 0;
  // MIIM_TYPE brings the text along with the type, but not for a separator; MIIM_STRING asks for
  // the text by itself.
  bool has_text = (r.fMask & MIIM_STRING) || ((r.fMask & MIIM_TYPE) && !it.separator);
  if (has_text && r.dwTypeData) it.text = r.dwTypeData;
  if (r.fMask & MIIM_STATE) {
    it.enabled = (r.fState & MFS_GRAYED) == 0;
    it.checked = (r.fState & MFS_CHECKED) != 0;
    it.is_default = (r.fState & MFS_DEFAULT) != 0;
  }
  if (r.fMask & MIIM_ID) it.id = r.wID;
  if (r.fMask & MIIM_DATA) it.data = r.dwItemData;
  if (sub) {
    sub->parent = target;
    it.submenu.reset(sub);
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return 1;
}

int CXMenuMG::TrackPopupCXMenu(HMENU menu, unsigned flags, int x, int y, int /*reserved*/,
                               HWND owner, const RECT* /*rect*/) {
  if (!menu) return 0;
  uint32_t chosen = 0;
  bool shown = platform::ShowPopupMenu(*menu, flags, x, y, owner, &chosen);
  // The caller gets the chosen id instead of the shown flag; it stays 0 unless ShowPopupMenu
  // stores one.
  if (flags & TPM_RETURNCMD) return static_cast<int>(chosen);
  return shown ? 1 : 0;
}
