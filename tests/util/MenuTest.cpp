/*
 * Drives the menu model through its static calls and then reads the resulting structure directly,
 * so the checks cover both return values and stored items. Each entry is described in an info
 * record whose mask names the fields that count, and is then inserted into a menu by position or
 * by command id. Menus form a tree through submenu items, and destroying the root releases what is
 * still attached. Popups are shown by a process-wide hook, which one test installs and must take
 * out again.
 */
#include "canvex/CXMenuMG.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fourth argument of the insert, 1, makes pos an index; with 0 it would be a command id. A
// failed ASSERT here leaves only this helper, so the calling test carries on.
void AddCommand(HMENU menu, unsigned pos, const char* text, unsigned id, unsigned state = 0) {
  CXMenuItemInfo info;
  info.SetMask(MIIM_STATE | MIIM_ID | MIIM_STRING);  // 67
  info.SetState(state);
  info.SetID(id);
  info.SetTypeData(const_cast<char*>(text));
  ASSERT_NE(CXMenuMG::InsertCXMenuItem(menu, pos, 1, &info), 0);
}

void AddSeparator(HMENU menu, unsigned pos) {
  CXMenuItemInfo info;
  info.SetMask(MIIM_FTYPE);  // 256
  info.SetType(MFT_SEPARATOR);  // 2048
  ASSERT_NE(CXMenuMG::InsertCXMenuItem(menu, pos, 1, &info), 0);
}

TEST(CXMenuItemInfo, StartsEmptyAndCopiesTheRecord) {
  CXMenuItemInfo a;
  // 80 is the record's size with 64-bit pointers; the constructor fills it in, and an insert with
  // another size is refused.
  EXPECT_EQ(a.GetCXMenuItemInfo()->cbSize, 80u);
  EXPECT_EQ(a.GetCXMenuItemInfo()->fMask, 0u);
  EXPECT_EQ(a.GetCXMenuItemInfo()->dwTypeData, nullptr);
  char text[] = "x";
  a.SetMask(67);
  a.SetTypeData(text);
  a.SetCch(1);
  CXMenuItemInfo b(a);
  EXPECT_EQ(b.GetCXMenuItemInfo()->fMask, 67u);
  EXPECT_EQ(b.GetCXMenuItemInfo()->dwTypeData, text);  // the pointer, not the text
  EXPECT_EQ(b.GetCXMenuItemInfo()->cch, 1u);
}

TEST(CXMenuMG, BuildsTheSelectionMenuModel) {
  HMENU menu = CXMenuMG::CreateCXPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->popup);
  AddCommand(menu, 0, "選択領域をカットしたレイヤ", 50001);
  AddCommand(menu, 1, "選択領域をコピーしたレイヤ", static_cast<unsigned>(-1));
  AddSeparator(menu, 2);
  AddCommand(menu, 3, "下のレイヤーと結合", 10008, MFS_GRAYED);
  AddCommand(menu, 0, "先頭", 7);  // by position: before the first item
  AddCommand(menu, 99, "末尾", 8);  // past the end: appended

  // The insert at 0 moved the first four entries down by one, so the separator added at 2 is now
  // at 3 and the greyed command at 4.
  ASSERT_EQ(menu->items.size(), 6u);
  EXPECT_EQ(menu->items[0].text, "先頭");
  EXPECT_EQ(menu->items[1].text, "選択領域をカットしたレイヤ");
  EXPECT_EQ(menu->items[1].id, 50001u);
  EXPECT_TRUE(menu->items[1].enabled);
  EXPECT_EQ(menu->items[2].id, 0xFFFFFFFFu);
  EXPECT_TRUE(menu->items[3].separator);
  EXPECT_TRUE(menu->items[3].text.empty());
  EXPECT_FALSE(menu->items[4].enabled);
  EXPECT_EQ(menu->items[5].text, "末尾");
  EXPECT_TRUE(CXMenuMG::DestroyCXMenu(menu));
}

TEST(CXMenuMG, InsertByIdAndSubmenus) {
  HMENU bar = CXMenuMG::CreateCXMenu();
  HMENU file = CXMenuMG::CreateCXPopupMenu();
  AddCommand(file, 0, "開く", 100);
  AddCommand(file, 1, "保存", 101);

  CXMenuItemInfo sub;
  sub.SetMask(MIIM_SUBMENU | MIIM_STRING);
  sub.SetSubMenu(file);
  sub.SetTypeData(const_cast<char*>("ファイル"));
  ASSERT_NE(CXMenuMG::InsertCXMenuItem(bar, 0, 1, &sub), 0);
  EXPECT_EQ(file->parent, bar);
  // The same submenu cannot be attached twice, nor a menu into itself.
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(bar, 1, 1, &sub), 0);
  CXMenuItemInfo self;
  self.SetMask(MIIM_SUBMENU);
  self.SetSubMenu(bar);
  // The bar already holds this submenu, so accepting the bar inside it would close a cycle.
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(file, 0, 1, &self), 0);

  // By command id: found in the submenu, inserted before that item.
  CXMenuItemInfo by_id;
  by_id.SetMask(MIIM_ID | MIIM_STRING);
  by_id.SetID(102);
  by_id.SetTypeData(const_cast<char*>("上書き"));
  // The search starts at the bar, yet the new entry lands in the submenu that owns 101, giving the
  // order 100, 102, 101.
  ASSERT_NE(CXMenuMG::InsertCXMenuItem(bar, 101, 0, &by_id), 0);
  ASSERT_EQ(file->items.size(), 3u);
  EXPECT_EQ(file->items[1].id, 102u);
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(bar, 999, 0, &by_id), 0);

  // Bad calls.
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(nullptr, 0, 1, &by_id), 0);
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(bar, 0, 1, nullptr), 0);
  // This spoils the record for further inserts, so it comes after the other uses of it.
  by_id.GetCXMenuItemInfo()->cbSize = 44;
  EXPECT_EQ(CXMenuMG::InsertCXMenuItem(bar, 0, 1, &by_id), 0);
  EXPECT_FALSE(CXMenuMG::DestroyCXMenu(nullptr));

  // Destroying an attached submenu takes it out of its item; destroying the
  // bar frees everything else (checked by the leak sanitizer).
  HMENU nested = CXMenuMG::CreateCXPopupMenu();
  CXMenuItemInfo nest;
  nest.SetMask(MIIM_SUBMENU);
  nest.SetSubMenu(nested);
  ASSERT_NE(CXMenuMG::InsertCXMenuItem(file, 0, 1, &nest), 0);
  EXPECT_TRUE(CXMenuMG::DestroyCXMenu(nested));
  // The item itself stays in place; only its submenu pointer is cleared.
  EXPECT_EQ(file->items[0].submenu, nullptr);
  // This also frees the attached file menu, so neither pointer may be used afterwards.
  EXPECT_TRUE(CXMenuMG::DestroyCXMenu(bar));
}

TEST(CXMenuMG, TrackPopupGoesThroughTheHook) {
  HMENU menu = CXMenuMG::CreateCXPopupMenu();
  AddCommand(menu, 0, "すべてを選択", 50010);

  // Headless: nothing shown, nothing chosen.
  EXPECT_EQ(CXMenuMG::TrackPopupCXMenu(menu, TPM_RETURNCMD, 5, 6, 0, nullptr, nullptr), 0);
  EXPECT_EQ(CXMenuMG::TrackPopupCXMenu(menu, 0, 5, 6, 0, nullptr, nullptr), 0);

  int dummy_window = 0;
  std::vector<std::string> seen;
  // The hook captures locals by reference, so it must be cleared before they go out of scope.
  platform::SetPopupMenuHook([&](const CXMenu& m, uint32_t flags, int x, int y, HWND owner) {
    EXPECT_EQ(owner, &dummy_window);
    seen.push_back(m.items[0].text + " " + std::to_string(flags) + " " + std::to_string(x) + "," +
                   std::to_string(y));
    return m.items[0].id;
  });
  EXPECT_EQ(CXMenuMG::TrackPopupCXMenu(menu, TPM_RETURNCMD, 5, 6, 0, &dummy_window, nullptr),
            50010);
  // Without TPM_RETURNCMD the result only tells success, not the chosen id.
  EXPECT_NE(CXMenuMG::TrackPopupCXMenu(menu, 0, 7, 8, 0, &dummy_window, nullptr), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"すべてを選択 256 5,6", "すべてを選択 0 7,8"}));
  EXPECT_EQ(CXMenuMG::TrackPopupCXMenu(nullptr, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
  platform::SetPopupMenuHook({});
  CXMenuMG::DestroyCXMenu(menu);
}

}  // namespace
