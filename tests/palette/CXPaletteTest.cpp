/*
 * Tests one palette on its own: how the selected index behaves when colours are selected or
 * deleted, and what its listeners hear and in which order. Recorders are attached after the setup,
 * so their lines cover only the step under test. The last cases call back into the palette from
 * inside a notification, which its listener loop has to withstand.
 */
#include "canvex/CXPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RecordingListeners.h"

namespace {

TskPixel32 Pixel(uint32_t v) {
  TskPixel32 p;
  static_assert(sizeof p == sizeof v);
  std::memcpy(&p, &v, sizeof p);
  return p;
}

// Gives the colours consecutive values from 0xFF000000, so "a", "b", "c" get words ending in 00,
// 01 and 02 and no two nodes share a colour.
CXPalette_Ptr PaletteOf(std::initializer_list<const char*> names) {
  CXPalette_Ptr p = CreateCXPalette();
  uint32_t v = 0xFF000000;
  for (const char* n : names) p->AddColor(n, Pixel(v++));
  return p;
}

}  // namespace

TEST(CXPalette, SelectOutOfRangeSelectsNothingAndStillNotifies) {
  CXPalette_Ptr p = PaletteOf({"a", "b", "c"});
  PaletteRecorder rec;
  p->AddEventListener(&rec);
  p->SetSelectColor(1);
  EXPECT_EQ(p->GetSelectColor()->name, std::string("b"));
  for (int bad : {5, 3, -1, -7}) {
    // Goes back to a valid selection first, so each bad index has to clear it by itself. With
    // three colours, 3 is the first index past the end.
    p->SetSelectColor(1);
    p->SetSelectColor(bad);
    EXPECT_EQ(p->GetSelectColorIndex(), -1) << bad;
    EXPECT_EQ(p->GetSelectColor(), nullptr) << bad;
    EXPECT_EQ(rec.calls.back(), "select -1") << bad;
  }
}

TEST(CXPalette, DeletingTheSelectedColourDeselectsFirst) {
  CXPalette_Ptr p = PaletteOf({"a", "b", "c"});
  p->SetSelectColor(1);
  PaletteRecorder rec;
  p->AddEventListener(&rec);
  EXPECT_TRUE(p->DeleteColor(1));
  // The deselection is heard before the deletion, so a listener is not left with a selected index
  // whose colour has gone.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"select -1", "delete 1 b"}));
  EXPECT_EQ(p->GetPaletteSize(), 2);
  EXPECT_EQ(p->GetColorAtIndex(1)->name, std::string("c"));
}

// The selection follows its colour when something before it goes, and stays
// when something after it goes; refused indexes change nothing.
TEST(CXPalette, DeleteKeepsTheSelectedIndexValid) {
  // Each row starts from four colours. In {2, 0}, "c" is selected at 2; removing "a" moves it to
  // 1, and the selection must follow. In {1, 4}, index 4 is one past the last colour, so the call
  // is refused and "b" stays selected.
  struct Case {
    int select, remove;
    bool removed;
    int index_after;
    const char* selected_after;
  } cases[] = {
      {2, 0, true, 1, "c"},    {2, 1, true, 1, "c"},   {0, 2, true, 0, "a"},
      {3, 3, true, -1, nullptr}, {1, -1, false, 1, "b"}, {1, 4, false, 1, "b"},
      {-1, 0, true, -1, nullptr},
  };
  for (const Case& c : cases) {
    CXPalette_Ptr p = PaletteOf({"a", "b", "c", "d"});
    p->SetSelectColor(c.select);
    EXPECT_EQ(p->DeleteColor(c.remove), c.removed) << c.select << " " << c.remove;
    EXPECT_EQ(p->GetSelectColorIndex(), c.index_after) << c.select << " " << c.remove;
    EXPECT_EQ(p->GetPaletteSize(), c.removed ? 3 : 4);
    if (c.selected_after) {
      ASSERT_NE(p->GetColorAtIndex(p->GetSelectColorIndex()), nullptr);
      EXPECT_EQ(p->GetColorAtIndex(p->GetSelectColorIndex()), p->GetSelectColor());
      EXPECT_EQ(p->GetSelectColor()->name, std::string(c.selected_after));
    } else {
      EXPECT_EQ(p->GetSelectColor(), nullptr);
    }
  }
  CXPalette_Ptr empty = CreateCXPalette();
  EXPECT_FALSE(empty->DeleteColor(0));
  EXPECT_FALSE(empty->DeleteColor(-1));
}

TEST(CXPalette, ShiftedSelectionIsAnnouncedAfterTheDeletion) {
  CXPalette_Ptr p = PaletteOf({"a", "b", "c"});
  p->SetSelectColor(2);
  PaletteRecorder rec;
  p->AddEventListener(&rec);
  p->DeleteColor(0);
  // Here the order is the reverse of deleting the selected colour: index 1 means "c" only once "a"
  // has gone, so the new index is announced after the deletion.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"delete 0 a", "select 1"}));
}

TEST(CXPalette, NodesOutliveThePaletteAndNamesAreClipped) {
  CXPaletteNode_Ptr kept;
  {
    CXPalette_Ptr p = CreateCXPalette();
    // 300 bytes of three-byte characters: clipped to 85 whole characters.
    std::string long_name;
    for (int i = 0; i < 100; ++i) long_name += "色";
    p->AddColor(long_name.c_str(), Pixel(0xFF0000FF));
    p->SetName(long_name.c_str());
    EXPECT_EQ(std::string(p->GetName()).size(), 255u);
    kept = p->GetColorAtIndex(0);
    // The node leaves the palette here and the palette itself ends with the block; the kept
    // pointer alone must hold the name afterwards.
    p->DeleteColor(0);
  }
  EXPECT_EQ(std::string(kept->name).size(), 255u);
  EXPECT_EQ(std::string(kept->name).substr(0, 3), "色");
}

TEST(CXPalette, MutedAndReentrantListenersAreSkipped) {
  CXPalette_Ptr p = PaletteOf({"a", "b"});
  PaletteRecorder muted;
  muted.m_IsMute = true;
  struct Reentrant : PaletteRecorder {
    CXPalette* palette = nullptr;
    void OnChangeSelectColor(int index) override {
      PaletteRecorder::OnChangeSelectColor(index);
      // Changes the selection from within the notification. The nested call reaches the other
      // listeners but skips this one, which is still being notified.
      if (index == 0) palette->SetSelectColor(1);  // not heard by itself
    }
  } reentrant;
  reentrant.palette = p.get();
  PaletteRecorder other;
  p->AddEventListener(&muted);
  p->AddEventListener(&reentrant);
  p->AddEventListener(&other);
  p->SetSelectColor(0);
  EXPECT_TRUE(muted.calls.empty());
  EXPECT_EQ(reentrant.calls, (std::vector<std::string>{"select 0"}));
  // The nested "select 1" runs to its end before the outer loop gets to this listener, so it hears
  // 1 first and then 0.
  EXPECT_EQ(other.calls, (std::vector<std::string>{"select 1", "select 0"}));
  EXPECT_FALSE(reentrant.m_IsNotifying);
}

TEST(CXPalette, ListenerMayRemoveItselfDuringItsCall) {
  CXPalette_Ptr p = PaletteOf({"a"});
  struct Leaver : PaletteRecorder {
    CXPalette* palette = nullptr;
    void OnAddColor(CXPaletteNode_Ptr node) override {
      PaletteRecorder::OnAddColor(node);
      // Leaves while the palette is still going through its listeners. The next one must not be
      // skipped, so "after" has to hear "add x" as well.
      palette->DeleteEventListener(this);
    }
  } leaver;
  leaver.palette = p.get();
  PaletteRecorder after;
  p->AddEventListener(&leaver);
  p->AddEventListener(&after);
  p->AddColor("x", Pixel(0));
  p->AddColor("y", Pixel(0));
  EXPECT_EQ(leaver.calls, (std::vector<std::string>{"add x"}));
  EXPECT_EQ(after.calls, (std::vector<std::string>{"add x", "add y"}));
}
