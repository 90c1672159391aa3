/*
 * Builds the selection menu afresh for each call from a fixed table, keeping the entries whose
 * command name the facade resolves to an id, then runs the chosen id through the facade.
 * Separately, it switches how a document shows its selection and queues a redraw of that area.
 */
#include "SelectionMenu.h"

#include <vector>

#include "canvex/CXMenuMG.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/UpdateData.h"
#include "platform/Cursor.h"

namespace {

struct MenuCommand {
  const char* text;
  const char* command;
};

// The menu's groups in order; separators go between the groups that keep an item.
const std::vector<std::vector<MenuCommand>> kMenuGroups = {
    {{"選択領域をカットしたレイヤ", "Snipsheet"}, {"選択領域をコピーしたレイヤ", "Clipsheet"}},
    {{"すべてを選択", "Pickwhole"}, {"選択を解除", "Pickclear"}, {"選択範囲を反転", "Pickinvert"}},
    {{"塗りつぶし", "Floodtint"}, {"自由変形", "Warpgrip"}},
};

void AppendCommand(HMENU menu, const char* text, int id) {
  CXMenuItemInfo info;
  info.SetMask(MIIM_STATE | MIIM_ID | MIIM_STRING);
  info.SetState(MFS_ENABLED);
  info.SetID(static_cast<unsigned>(id));
  info.SetTypeData(const_cast<char*>(text));  // copied by the menu
  // The item count as position puts the new item last.
  CXMenuMG::InsertCXMenuItem(menu, static_cast<unsigned>(menu->items.size()), 1, &info);
}

void AppendSeparator(HMENU menu) {
  CXMenuItemInfo info;
  info.SetMask(MIIM_FTYPE);
  info.SetType(MFT_SEPARATOR);
  CXMenuMG::InsertCXMenuItem(menu, static_cast<unsigned>(menu->items.size()), 1, &info);
}

}  // namespace

void ShowSelectionAs(ImgFile& file, int mask_draw_type) {
  file.SetMaskDrawType(mask_draw_type);
  // The update record comes from the document, is filled in and handed back; clearing whole_area
  // limits the redraw to the rectangle just read.
  _UPDATE_DATA* d = file.CreateUpdateData();
  file.GetMaskRect(&d->rect);
  d->whole_area = false;
  file.PushUpdateData(d);
}

void ShowSelectionMenu(Canvex* canvex) {
  if (!canvex || !canvex->GetActiveFile()) return;
  const POINT at = platform::GetCursorScreenPos();
  HMENU menu = CXMenuMG::CreateCXPopupMenu();
  for (const std::vector<MenuCommand>& group : kMenuGroups) {
    bool first_of_group = true;
    for (const MenuCommand& c : group) {
      const int id = canvex->GetCommandID(c.command);
      if (id < 0) continue;
      // Added only once a later group has an installed command. With just Pickclear and Floodtint
      // known, the menu is Pickclear, separator, Floodtint, with no separator before the first or
      // after the last.
      if (first_of_group && !menu->items.empty()) AppendSeparator(menu);
      first_of_group = false;
      AppendCommand(menu, c.text, id);
    }
  }
  if (!menu->items.empty()) {
    // The choice comes back here, so the command runs whether or not the GUI
    // routes menu commands of its own.
    const int id = CXMenuMG::TrackPopupCXMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, nullptr, nullptr);
    if (id > 0) canvex->RunCommandAsync(id, nullptr);
  }
  CXMenuMG::DestroyCXMenu(menu);
}
