#pragma once
// The menu model that stands for a Windows menu (HMENU): a tree of items
// with command ids, texts, separators, enabled and checked flags and
// submenus. The engine and the plug-ins build menus through CXMenuMG
// (canvex/CXMenuMG.h); the GUI turns a model into a real menu.
//
// Ownership: a menu owns its items and the submenus attached to them;
// destroying a menu destroys its submenus. A menu can be attached as the
// submenu of one item only.
//
// Showing: the GUI installs a popup hook that shows the menu at a screen
// position and returns the chosen command id (0 when the user chose
// nothing). Without a hook (no display) nothing is shown and the result is
// 0. The hook runs on the calling thread, which is the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

struct CXMenuItem {
  uint32_t id = 0;
  std::string text;  // UTF-8
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  bool is_default = false;
  uintptr_t data = 0;
  std::unique_ptr<CXMenu> submenu;
};

struct CXMenu {
  bool popup = false;  // made as a popup menu rather than a menu bar
  CXMenu* parent = nullptr;  // the menu whose item holds this one, if any
  std::vector<CXMenuItem> items;
};

namespace platform {

// Shows `menu` at screen position (x, y) for `owner` (a GUI window handle,
// or null for the GUI's active window). `flags` are the TPM_* flags of the
// call: without TPM_RETURNCMD the GUI also delivers the chosen id to the
// owner window as a command (for the engine's commands, through
// Canvex::RunCommandAsync). Returns the chosen id or 0.
using PopupMenuHook =
    std::function<uint32_t(const CXMenu& menu, uint32_t flags, int x, int y, HWND owner)>;

// An empty hook restores the headless behaviour. Returns the previous hook.
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook);

// Shows the menu through the hook. True when there was a hook to show it;
// `chosen` gets the chosen id (0 without a hook or choice).
bool ShowPopupMenu(const CXMenu& menu, uint32_t flags, int x, int y, HWND owner,
                   uint32_t* chosen);

}  // namespace platform
