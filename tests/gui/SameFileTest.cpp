// One file, one window: opening a file that is already open shows its
// window, and saving under the file of another open document is refused,
// so no save (a "save all" at quit least of all) writes over another
// window's work. A save that fails at quit keeps the program and the work.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QMdiArea>
#include <QMessageBox>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"

namespace {

namespace fs = std::filesystem;

constexpr TskPixel32 kRed{0xFFFF0000u};
constexpr TskPixel32 kBlue{0xFF0000FFu};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SameFileTest : public GuiFixture {
 protected:
  // A document painted with the colour, saved as `name` in the test folder.
  ChildFrame* SavedDocument(const char* name, TskPixel32 colour) {
    ChildFrame* child = NewWhiteDocument(40, 30);
    if (child == nullptr) return nullptr;
    PaintBlock(child->GetDocument()->GetImgFile(), RECT{0, 0, 10, 10}, colour);
    QCoreApplication::processEvents();
    return frame_->SaveDocumentAs(child, dir_.File(name)) ? child : nullptr;
  }
  int Windows() const { return static_cast<int>(frame_->MdiArea()->subWindowList().size()); }
};

}  // namespace

TEST_F(SameFileTest, OpeningAFileAlreadyOpenShowsItsWindow) {
  ChildFrame* a = SavedDocument("a.pvd", kRed);
  ASSERT_NE(a, nullptr);
  ChildFrame* other = NewWhiteDocument(20, 20);
  ASSERT_NE(other, nullptr);
  fs::create_symlink(dir_.File("a.pvd"), dir_.File("link.pvd"));
  fs::create_directories(dir_.File("sub"));
  // The same file under other spellings of its name, and a name not open.
  for (const std::string& path :
       {dir_.File("a.pvd"), dir_.File("./a.pvd"), dir_.File("sub/../a.pvd"), dir_.File("link.pvd")}) {
    SCOPED_TRACE(path);
    frame_->MdiArea()->setActiveSubWindow(other);
    EXPECT_EQ(frame_->OpenOrActivate(path), a);
    EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), a);
    EXPECT_EQ(Windows(), 2);
    EXPECT_EQ(engine_->GetImgFileCount(), 2u);
  }
  ASSERT_TRUE(frame_->SaveDocumentAs(other, dir_.File("b.pvd")));
  ChildFrame* b = frame_->ChildWithPath(dir_.File("b.pvd"));
  EXPECT_EQ(b, other);
  EXPECT_EQ(frame_->ChildWithPath(dir_.File("c.pvd")), nullptr);
}

// Saving B under A's file would leave two windows on one file; the next
// save of A (or a "save all" at quit) would then write over B's work.
TEST_F(SameFileTest, SavingUnderAnotherOpenDocumentsFileIsRefusedAndKeepsBoth) {
  ChildFrame* a = SavedDocument("a.pvd", kRed);
  ChildFrame* b = SavedDocument("b.pvd", kBlue);
  ASSERT_TRUE(a && b);
  PaintBlock(b->GetDocument()->GetImgFile(), RECT{20, 20, 30, 30}, kRed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b->GetDocument()->IsModified(); }, 5000));
  const std::string a_bytes = Bytes(dir_.File("a.pvd"));
  ASSERT_FALSE(a_bytes.empty());
  save_failures_.clear();

  for (const std::string& target : {dir_.File("a.pvd"), dir_.File("./a.pvd")}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(frame_->SaveDocumentAs(b, target));
    EXPECT_EQ(Bytes(dir_.File("a.pvd")), a_bytes);
    EXPECT_EQ(b->GetDocument()->GetPathName(), dir_.File("b.pvd"));
    EXPECT_TRUE(b->GetDocument()->IsModified());
  }
  ASSERT_EQ(save_failures_.size(), 2);
  EXPECT_TRUE(save_failures_[0].contains("別のウィンドウで開いています")) << save_failures_[0].toStdString();

  // A document saved again under its own file is no clash.
  EXPECT_TRUE(frame_->SaveDocumentAs(b, dir_.File("b.pvd")));
  EXPECT_FALSE(b->GetDocument()->IsModified());
}

// A document whose file was deleted (or moved away) while it was open: the
// other documents still save under new names, and a file not open is not
// taken for it; its own name (spelled any way) is still its own.
TEST_F(SameFileTest, ADocumentWhoseFileWentAwayKeepsOnlyItsOwnName) {
  ChildFrame* a = SavedDocument("a.pvd", kRed);
  ChildFrame* b = NewWhiteDocument(20, 20);
  ASSERT_TRUE(a && b);
  fs::remove(dir_.File("a.pvd"));
  fs::create_directories(dir_.File("sub"));
  save_failures_.clear();

  EXPECT_EQ(frame_->ChildWithPath(dir_.File("new.pvd")), nullptr);
  EXPECT_EQ(frame_->ChildWithPath(dir_.File("sub/../a.pvd")), a);
  EXPECT_TRUE(frame_->SaveDocumentAs(b, dir_.File("new.pvd")));
  EXPECT_TRUE(save_failures_.isEmpty()) << save_failures_.join('\n').toStdString();
  EXPECT_EQ(b->GetDocument()->GetPathName(), dir_.File("new.pvd"));
  EXPECT_TRUE(fs::exists(dir_.File("new.pvd")));

  // Another document is still kept off the missing file's name; the
  // document itself writes its file again.
  EXPECT_FALSE(frame_->SaveDocumentAs(b, dir_.File("a.pvd")));
  EXPECT_TRUE(frame_->SaveDocumentAs(a, dir_.File("a.pvd")));
  EXPECT_TRUE(fs::exists(dir_.File("a.pvd")));
}

// "Save all" at quit where one save cannot be written: the program stays,
// with every document open, the unsaved one still modified.
TEST_F(SameFileTest, AFailedSaveAtQuitKeepsTheProgramAndEveryDocument) {
  ChildFrame* a = SavedDocument("a.pvd", kRed);
  fs::create_directories(dir_.File("gone"));
  ChildFrame* b = SavedDocument("gone/b.pvd", kBlue);
  ASSERT_TRUE(a && b);
  for (ChildFrame* c : {a, b}) {
    PaintBlock(c->GetDocument()->GetImgFile(), RECT{20, 20, 30, 30}, kBlue);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return a->GetDocument()->IsModified() && b->GetDocument()->IsModified(); }, 5000));
  fs::remove_all(dir_.File("gone"));  // the folder went while the document was open
  save_failures_.clear();
  int asked = 0;
  frame_->m_AskSaveAll = [&](const QStringList&) {
    ++asked;
    return int(QMessageBox::SaveAll);
  };
  EXPECT_FALSE(frame_->close());
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(save_failures_.size(), 1);
  EXPECT_EQ(Windows(), 2);
  EXPECT_FALSE(a->GetDocument()->IsModified());
  EXPECT_TRUE(b->GetDocument()->IsModified());
  EXPECT_EQ(engine_->GetImgFileCount(), 2u);
}
