// Undo, redo and view mirroring through their default key bindings, with the
// command libraries of the start directory loaded by the facade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineDocFixture.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXKeyCode.h"
#include "canvex/ICXGuiFrame.h"
#include "canvex/ImgFileHandle.h"

namespace {

// Counts its steps into the test's tally: +1 on Do and Redo, -1 on Undo.
class TallyHandle : public ImgFileHandle {
 public:
  explicit TallyHandle(int* tally) : tally_(tally) {}
  bool Do(std::weak_ptr<ImgFile>) override { return ++*tally_, true; }
  void Redo(std::weak_ptr<ImgFile>) override { ++*tally_; }
  void Undo(std::weak_ptr<ImgFile>) override { --*tally_; }

 private:
  int* tally_;
};

class ViewHistoryCommandTest : public EngineDocFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine({"Backstep", "Forestep", "Sidewend", "Topwend"}));
    ASSERT_NO_FATAL_FAILURE(OpenDocument(32, 24, nullptr, 20));
    RECT client{0, 0, 100, 80};
    doc_->OnWindowReSize(&client);
  }
  // Presses the key and lets the started command run to its end.
  bool Press(unsigned key, unsigned modifiers = 0) {
    const bool used = c_.OnKeyboardDown(key, modifiers);
    c_.OnKeyboardUp(key, modifiers);
    while (c_.GetRunningCommand() != nullptr) c_.OnIdle();
    return used;
  }
  // One update cycle, as a view's drawing thread runs it: true when it
  // rebuilt anything.
  bool CycleRedraws() {
    RECT unused;
    doc_->LockUpdateData();
    const bool changed = doc_->Update(nullptr, &unused);
    doc_->ClearUpdateData();
    doc_->UnlockUpdateData();
    return changed;
  }
};

}  // namespace

TEST_F(ViewHistoryCommandTest, CtrlZAndCtrlYStepThroughTheHistoryOneAtATime) {
  int tally = 0;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(doc_->DoImgFileHandle(new TallyHandle(&tally)));
  const auto undo_base = doc_->GetUndoHandleSize();
  ASSERT_GE(undo_base, 3u);
  ASSERT_EQ(tally, 3);

  EXPECT_TRUE(Press('z', CX_KEY_MOD_CTRL));
  EXPECT_EQ(tally, 2);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_base - 1);
  EXPECT_EQ(doc_->GetRedoHandleSize(), 1u);
  EXPECT_TRUE(Press('z', CX_KEY_MOD_CTRL));
  EXPECT_EQ(tally, 1);
  EXPECT_TRUE(Press('y', CX_KEY_MOD_CTRL));
  EXPECT_EQ(tally, 2);
  EXPECT_TRUE(Press('y', CX_KEY_MOD_CTRL));
  EXPECT_EQ(tally, 3);
  // Nothing left to redo: the key still runs the command, which changes nothing.
  EXPECT_TRUE(Press('y', CX_KEY_MOD_CTRL));
  EXPECT_EQ(tally, 3);
  EXPECT_EQ(doc_->GetRedoHandleSize(), 0u);

  // Undo past the start stops at the start.
  for (int i = 0; i < 10; ++i) Press('z', CX_KEY_MOD_CTRL);
  EXPECT_EQ(doc_->GetUndoHandleSize(), 0u);
  EXPECT_EQ(tally, 0);
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ViewHistoryCommandTest, HAndVToggleTheViewMirrorsIndependently) {
  ASSERT_FALSE(doc_->IsSidewend());
  ASSERT_FALSE(doc_->IsTopwend());
  CycleRedraws();
  ASSERT_FALSE(CycleRedraws());  // nothing pending
  EXPECT_TRUE(Press('h'));
  EXPECT_TRUE(doc_->IsSidewend());
  EXPECT_FALSE(doc_->IsTopwend());
  // The mirrored view is drawn at the next cycle, not after some later change.
  EXPECT_TRUE(CycleRedraws());
  EXPECT_TRUE(Press('v'));
  EXPECT_TRUE(doc_->IsSidewend());
  EXPECT_TRUE(doc_->IsTopwend());
  EXPECT_TRUE(CycleRedraws());

  // Mirrored left to right, a window point maps to the image's other side.
  cv::Point2d in(2.0, 2.0), mirrored;
  doc_->ConvertPosWndToImg(&in, &mirrored);
  EXPECT_TRUE(Press('h'));
  EXPECT_TRUE(Press('v'));
  cv::Point2d plain;
  doc_->ConvertPosWndToImg(&in, &plain);
  EXPECT_NE(mirrored.x, plain.x);
  EXPECT_NE(mirrored.y, plain.y);
  EXPECT_FALSE(doc_->IsSidewend());
  EXPECT_FALSE(doc_->IsTopwend());
}

TEST_F(ViewHistoryCommandTest, WithoutADocumentTheCommandsRefuseToStart) {
  c_.SetActiveFile(nullptr);
  for (const char* name : {"Backstep", "Forestep", "Sidewend", "Topwend"}) {
    EXPECT_FALSE(c_.RunCommand(name, nullptr)) << name;
  }
  EXPECT_EQ(CXCommandMG::GetLiveCommandCount(), 0u);
  char buf[256];
  ASSERT_TRUE(CXCommandMG::GetDisplayName("Backstep", buf));
  EXPECT_STREQ(buf, "元に戻す");
  ASSERT_TRUE(CXCommandMG::GetDisplayName("Topwend", buf));
  EXPECT_STREQ(buf, "上下反転");
}
