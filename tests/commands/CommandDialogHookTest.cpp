// Fill and image size started without values, as the menus, the key map and
// the selection menu start them: they ask through the command-dialog hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../plugins/CX_Command/Dpiset/DpisetParams.h"
#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"
#include "TempDir.h"
#include "canvex/CXCommandDialog.h"
#include "canvex/CXKeyCode.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "platform/Alert.h"

namespace fs = std::filesystem;

namespace {

// Runs two plugin commands without parameters on a small white document and plays the user's part
// through the command-dialog hook. The hook gets the command's own parameter struct as an untyped
// pointer: what it writes there before returning true is what the command applies, and false
// cancels. Each test then compares size, pixels and history with the state before.
class CommandDialogHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the engine starts, so alerts raised during Init are collected as well.
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    for (const char* n : {"Floodtint", "Dpiset"}) {
      fs::copy_file(fs::path(CX_RUN_DIR) / "data" / "command_dll" / (std::string(n) + ".so"),
                    folder / (std::string(n) + ".so"));
    }
    // The start directory has to be set before Init, with the plugins already copied below it.
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
    const TskPixel32 white{0xFFFFFFFFu};
    doc_ = c_.CreateNewFile(20, 10, &white);
    ASSERT_NE(doc_, nullptr);
    doc_->SetNumOfHistory(10);
  }
  void TearDown() override {
    // The hooks set by the tests capture their local variables by reference, and those are gone by
    // now, so this hook goes first. The document is let go before the engine ends, and the alert
    // hook, which holds this fixture, stays until End has run.
    SetCommandDialogHook({});
    doc_.reset();
    c_.End();
    platform::SetAlertHook({});
  }
  TskPixel32 PixelAt(int x, int y) const {
    TskPixel32 p{0u};
    doc_->GetLayerAtIndex(0)->GetPixel(x, y, &p);
    return p;
  }
  // Starts the command as a key binding does, and steps it to its end.
  void PressBoundKey(const char* command) {
    c_.GetKeyMap()->AddShortCut('f', command);
    // After the key is released, idle passes carry the command on until none is running. A command
    // that never finished would keep this loop going forever.
    c_.OnKeyboardDown('f', 0);
    c_.OnKeyboardUp('f', 0);
    while (c_.GetRunningCommand() != nullptr) c_.OnIdle();
  }

  TempDir dir_;
  std::vector<std::string> alerts_;
  Canvex c_;
  std::shared_ptr<ImgFile> doc_;
};

}  // namespace

TEST_F(CommandDialogHookTest, WithoutAHookNothingChangesAndNothingIsRecorded) {
  const auto undo_before = doc_->GetUndoHandleSize();
  // RunCommand returns true even though nothing is done, so its result does not tell whether the
  // document changed.
  EXPECT_TRUE(c_.RunCommand("Dpiset", nullptr));
  EXPECT_TRUE(c_.RunCommand("Floodtint", nullptr));
  PressBoundKey("Floodtint");
  EXPECT_EQ(doc_->GetImgSize(), cv::Size(20, 10));
  EXPECT_EQ(PixelAt(3, 3).value, 0xFFFFFFFFu);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(CommandDialogHookTest, CancelledDialogChangesNothing) {
  std::vector<std::string> asked;
  SetCommandDialogHook([&](Canvex*, const char* name, void*) {
    asked.emplace_back(name);
    return false;
  });
  const auto undo_before = doc_->GetUndoHandleSize();
  EXPECT_TRUE(c_.RunCommand("Dpiset", nullptr));
  PressBoundKey("Floodtint");
  // Both ways of starting, directly and by key, ask exactly once each and in order.
  EXPECT_EQ(asked, (std::vector<std::string>{"Dpiset", "Floodtint"}));
  EXPECT_EQ(doc_->GetImgSize(), cv::Size(20, 10));
  EXPECT_EQ(PixelAt(3, 3).value, 0xFFFFFFFFu);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
}

TEST_F(CommandDialogHookTest, ImageSizeDialogStartsFromTheDocumentSize) {
  DpisetParams seen;
  SetCommandDialogHook([&](Canvex* cx, const char* name, void* data) {
    EXPECT_EQ(cx, &c_);
    EXPECT_STREQ(name, "Dpiset");
    auto* p = static_cast<DpisetParams*>(data);
    // Copied before the edits below, so the checks after the run see what the dialog was offered.
    seen = *p;
    p->width = 40;
    p->height = 5;
    p->interpolation = 0;
    return true;
  });
  const auto undo_before = doc_->GetUndoHandleSize();
  PressBoundKey("Dpiset");
  EXPECT_EQ(seen.width, 20);
  EXPECT_EQ(seen.height, 10);
  EXPECT_EQ(seen.interpolation, kDpisetDialogInterpolation);
  EXPECT_EQ(doc_->GetImgSize(), cv::Size(40, 5));
  // The resize is a single history entry, so one undo brings back 20 x 10.
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  doc_->Undo(1);
  EXPECT_EQ(doc_->GetImgSize(), cv::Size(20, 10));
}

// The dialog's own event loop runs idle passes: the command holding the
// dialog is not stepped again, so the dialog opens once.
TEST_F(CommandDialogHookTest, FillDialogOpensOnceAndFillsWithTheChosenOpacity) {
  c_.SetSelectFGColor(TskPixel32{0xFF0000FFu});
  int shown = 0;
  SetCommandDialogHook([&](Canvex* cx, const char*, void* data) {
    ++shown;
    // Stands in for the dialog's event loop. If an idle pass stepped the waiting command, this
    // hook would be entered again and the count would exceed 1.
    for (int i = 0; i < 3; ++i) cx->OnIdle();
    auto* p = static_cast<FloodtintParams*>(data);
    EXPECT_EQ(p->colour.value, 0xFF0000FFu);
    EXPECT_EQ(p->opacity, 100);
    p->opacity = 100;
    return true;
  });
  const auto undo_before = doc_->GetUndoHandleSize();
  PressBoundKey("Floodtint");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  doc_->LockUpdateData();
  doc_->Update(nullptr, nullptr);
  doc_->ClearUpdateData();
  doc_->UnlockUpdateData();
  // At opacity 100 nothing of the white shows through, so the pixel equals the foreground colour
  // exactly.
  EXPECT_EQ(PixelAt(3, 3).value, 0xFF0000FFu);
  EXPECT_TRUE(alerts_.empty());
}
