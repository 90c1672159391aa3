// The selection-tool base and its menu: the tinted selection follows the
// selected tool and the active document, the tool listens only while it is
// selected, and the right-click menu offers just the installed selection
// commands and runs the chosen one.
#include <string>
#include <vector>

#include "IImgSelecter.h"
#include "ToolFixture.h"
#include "canvex/CXCommandMG.h"
#include "canvex/ICXCommand.h"
#include "platform/Cursor.h"
#include "platform/PopupMenu.h"

namespace {

class CountingCommand : public ICXCommand {
 public:
  explicit CountingCommand(const char* name) { std::snprintf(m_name, sizeof m_name, "%s", name); }
  bool Init(Canvex*) override { return ++inits, true; }
  int Run(Canvex*, void*) override { return ++runs, 0; }
  int inits = 0;
  int runs = 0;
};

// A bare selection tool: only what the base gives it.
class PlainSelecter : public IImgSelecter {
 public:
  PlainSelecter() { std::snprintf(m_name, sizeof m_name, "PlainSelecter"); }
  void OnChangeActiveFile(std::shared_ptr<ImgFile> now, std::shared_ptr<ImgFile> before) override {
    ++switches;
    IImgSelecter::OnChangeActiveFile(std::move(now), std::move(before));
  }
  int switches = 0;
};

class SelectionMenuTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    if (HasFatalFailure()) return;
    const TskPixel32 white = tskPixel32(255, 255, 255, 255);
    file_ = c_.CreateNewFile(32, 24, &white);
    ASSERT_NE(file_, nullptr);
    old_cursor_ = platform::SetCursorPosHook([] { return POINT{300, 200}; });
    old_popup_ = platform::SetPopupMenuHook([this](const CXMenu& m, uint32_t flags, int x, int y, HWND) -> uint32_t {
      shown_.clear();
      for (const CXMenuItem& it : m.items)
        shown_.push_back(it.separator ? "-" : it.text + (it.enabled ? "" : " (grey)"));
      shown_.push_back("@" + std::to_string(x) + "," + std::to_string(y));
      flags_ = flags;
      ++popups_;
      for (const CXMenuItem& it : m.items)
        if (it.text == choose_) return it.id;
      return 0;
    });
  }
  void TearDown() override {
    platform::SetPopupMenuHook(old_popup_);
    platform::SetCursorPosHook(old_cursor_);
    // Deselect while the test's tool still lives.
    c_.SetSelectTool(nullptr);
    for (const std::string& name : commands_) CXCommandMG::RemoveExtrnCommandToTable(name.c_str());
    file_.reset();
    ToolFixture::TearDown();
  }
  void Install(CountingCommand& cmd) {
    ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(cmd.GetName(), &cmd));
    commands_.push_back(cmd.GetName());
  }
  void RightClick() {
    POINT p{5, 5};
    c_.OnMouseRButtonDown(0, &p);
    c_.OnMouseRButtonUp(0, &p);
  }

  PlainSelecter tool_;
  std::shared_ptr<ImgFile> file_;
  std::vector<std::string> commands_;  // installed by the test (the objects are the test's locals)
  std::vector<std::string> shown_;
  std::string choose_;
  uint32_t flags_ = 0;
  int popups_ = 0;
  platform::CursorPosHook old_cursor_;
  platform::PopupMenuHook old_popup_;
};

TEST_F(SelectionMenuTest, ListsOnlyInstalledCommandsAndRunsTheChosenOne) {
  CountingCommand clip("Clipsheet"), whole("Pickwhole"), invert("Pickinvert"), warp("Warpgrip");
  for (CountingCommand* c : {&clip, &whole, &invert, &warp}) Install(*c);
  c_.SetSelectTool(&tool_);

  choose_ = "すべてを選択";
  RightClick();
  ASSERT_EQ(popups_, 1);
  // Snipsheet, Pickclear and Floodtint are not installed: no item, no
  // doubled separator.
  EXPECT_EQ(shown_, (std::vector<std::string>{"選択領域をコピーしたレイヤ", "-", "すべてを選択", "選択範囲を反転", "-",
                                              "自由変形", "@300,200"}));
  EXPECT_EQ(flags_ & TPM_RETURNCMD, TPM_RETURNCMD);  // the choice comes back to the tool
  EXPECT_EQ(whole.inits, 1);
  EXPECT_EQ(c_.GetRunningCommand(), &whole);
  c_.OnIdle();
  EXPECT_EQ(whole.runs, 1);
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);

  // Closing the menu without a choice runs nothing.
  choose_.clear();
  RightClick();
  EXPECT_EQ(popups_, 2);
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  for (CountingCommand* c : {&clip, &invert, &warp}) EXPECT_EQ(c->inits, 0) << c->GetName();
}

TEST_F(SelectionMenuTest, GroupsWithoutInstalledCommandsLeaveNoSeparator) {
  CountingCommand fill("Floodtint");
  Install(fill);
  c_.SetSelectTool(&tool_);
  RightClick();
  EXPECT_EQ(shown_, (std::vector<std::string>{"塗りつぶし", "@300,200"}));
}

TEST_F(SelectionMenuTest, NothingIsShownWithoutADocumentOrAnyCommand) {
  c_.SetSelectTool(&tool_);
  RightClick();  // no selection command installed
  EXPECT_EQ(popups_, 0);
  CountingCommand clear("Pickclear");
  Install(clear);
  c_.SetActiveFile(nullptr);
  RightClick();
  EXPECT_EQ(popups_, 0);
  c_.SetActiveFile(file_);
  RightClick();
  EXPECT_EQ(popups_, 1);
}

TEST_F(SelectionMenuTest, SelectionIsTintedWhileSelectedAndTheToolListensOnlyThen) {
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(16, 16, &white);  // now active
  ASSERT_NE(other, nullptr);
  c_.SetActiveFile(file_);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);

  c_.SetSelectTool(&tool_);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  c_.SetActiveFile(other);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);

  // Another tool: outline again, and document switches no longer reach the tool.
  c_.SetSelectTool(c_.GetCXToolFromName("Glidepan"));
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  c_.SetActiveFile(file_);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  EXPECT_EQ(tool_.switches, 1);

  // Selected again: listening again, once (one switch, one reaction).
  c_.SetSelectTool(&tool_);
  c_.SetSelectTool(c_.GetCXToolFromName("Glidepan"));
  c_.SetSelectTool(&tool_);
  c_.SetActiveFile(other);
  EXPECT_EQ(tool_.switches, 2);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
}

}  // namespace
