// After a save, any history step (a new edit, an undo, a redo) makes the
// document modified again, so closing the window asks before work is lost;
// a command that runs short of memory part way leaves the mark as it was.

#include <cstring>
#include <new>
#include <string>

#include <QMessageBox>
#include <QTest>

#include "AlertCollector.h"

#include "ChildFrame.h"
#include "CanvexUIDoc.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/FailedOperation.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"

namespace {

// A command plug-in's Run that records a fill of the selected layer and then,
// when told to, runs short of memory before it ends the edit.
class FillCommand : public ICXCommand {
 public:
  explicit FillCommand(const char* name) {
    std::strcpy(m_name, name);
    std::strcpy(m_display_name, name);
  }
  int Run(Canvex* c, void*) override {
    std::shared_ptr<ImgFile> doc = c->GetActiveFile();
    auto* entry = static_cast<EditLayerHandle*>(doc->CreateImgFileHandle(IFH_EDIT_LAYER));
    entry->SetHandleName("fill");
    doc->DoImgFileHandle(entry);
    RECT r{0, 0, 16, 16};
    EditNode* node = entry->CreateEditNode(&r);
    node->m_BltRect = r;
    const TskPixel32 red{0xFFFF0000u};
    node->m_OverImg.RectFillColor(0, 0, 16, 16, &red);
    entry->PushEditNode(&r);
    if (short_of_memory) throw std::bad_alloc();
    entry->EndEdit();
    return 0;
  }
  bool short_of_memory = false;
};

class ModifiedFlagTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    child_ = NewWhiteDocument(64, 48);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }
  // What the program does after a successful save.
  void MarkSaved() {
    child_->GetDocument()->SetModifiedFlag(false);
    child_->UpdateTitle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(child_->GetDocument()->IsModified());
  }
  bool BecomesModified() {
    return QTest::qWaitFor([&] { return child_->GetDocument()->IsModified(); }, 5000) &&
           child_->windowTitle().endsWith('*');
  }

  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
};

TEST_F(ModifiedFlagTest, EditUndoAndRedoAfterSaveMarkTheDocumentModified) {
  MarkSaved();
  ImgFileHandle* add = file_->CreateImgFileHandle(IFH_ADD_NEW_LAYER);
  ASSERT_NE(add, nullptr);
  file_->DoImgFileHandle(add);
  EXPECT_TRUE(BecomesModified());

  MarkSaved();
  file_->Undo(1);
  EXPECT_TRUE(BecomesModified());

  MarkSaved();
  file_->Redo(1);
  EXPECT_TRUE(BecomesModified());
}

TEST_F(ModifiedFlagTest, ViewChangesLeaveASavedDocumentUnmodified) {
  MarkSaved();
  file_->SetViewSize(200);
  file_->SetViewFlipH(true);
  QTest::qWait(50);
  EXPECT_FALSE(child_->GetDocument()->IsModified());
}

TEST_F(ModifiedFlagTest, ClosingAfterAnEditAsksAgain) {
  MarkSaved();
  file_->DoImgFileHandle(file_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  ASSERT_TRUE(BecomesModified());
  ExpectClosingAsksOnceAndCancelKeepsIt(child_);
}

// The engine takes back what the failed step recorded; the document is as
// the step found it, and so is its mark, saved or not. A command that
// finishes marks a saved document as any step does.
TEST_F(ModifiedFlagTest, ACommandThatRunsShortLeavesTheMarkAsItWas) {
  FillCommand failing("Shortfill"), working("Fullfill");
  failing.short_of_memory = true;
  // Out of the engine's table again however the test ends.
  struct Registered {
    FillCommand* commands[2];
    ~Registered() {
      for (FillCommand* c : commands) CXCommandMG::RemoveExtrnCommandToTable(c->GetName());
    }
  } registered{{&failing, &working}};
  for (FillCommand* c : registered.commands) ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(c->GetName(), c));
  AlertCollector alerts;
  const auto run = [&](const char* name) {
    const uint64_t entries = file_->GetUndoHandleSize();
    ASSERT_TRUE(engine_->RunCommandAsync(name, nullptr));
    // The main window steps it when the event loop runs dry.
    ASSERT_EVENTUALLY(engine_->GetRunningCommand() == nullptr);
    QTest::qWait(50);  // every post of the step has arrived
    EXPECT_EQ(file_->GetUndoHandleSize(), entries + (name == std::string("Fullfill") ? 1 : 0));
  };
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "saved" : "modified");
    if (saved) {
      MarkSaved();
    } else {
      child_->GetDocument()->SetModifiedFlag(true);
      child_->UpdateTitle();
    }
    run("Shortfill");
    EXPECT_EQ(alerts.Take(), std::vector<std::string>{kNotEnoughMemoryText});
    EXPECT_EQ(child_->GetDocument()->IsModified(), !saved);
    EXPECT_EQ(child_->windowTitle().endsWith('*'), !saved);
  }
  MarkSaved();
  run("Fullfill");
  EXPECT_TRUE(BecomesModified());
}

}  // namespace
