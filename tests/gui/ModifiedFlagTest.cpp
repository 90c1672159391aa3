// After a save, any history step (a new edit, an undo, a redo) makes the
// document modified again, so closing the window asks before work is lost.

#include <QMessageBox>
#include <QTest>

#include "ChildFrame.h"
#include "CanvexUIDoc.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"

namespace {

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
    return QTest::qWaitFor([&] { return child_->GetDocument()->IsModified(); }, 2000) &&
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

}  // namespace
