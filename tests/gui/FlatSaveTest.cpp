// Saving under a format that keeps only the composed picture (PNG, JPEG,
// BMP, ...): the file is written, but a document of several layers or with a
// group is not held whole by it, so it stays modified and closing or quitting
// still asks. A document of one plain layer, and any document saved in a
// layered format, counts as saved.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QMdiArea>
#include <QMessageBox>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"

namespace {

namespace fs = std::filesystem;

class FlatSaveTest : public GuiFixture {
 protected:
  // A new document with `extra` recorded on top of its one layer.
  ChildFrame* Document(int extra_kind) {
    ChildFrame* child = NewWhiteDocument(48, 32);
    if (!child) return nullptr;
    const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    if (extra_kind != kNone) {
      ImgFileHandle* add = file->CreateImgFileHandle(extra_kind);
      if (!add || !file->DoImgFileHandle(add)) return nullptr;
    }
    child->CatchUpWithHistory();
    return child;
  }
  bool Marked(ChildFrame* child) const {
    return child->GetDocument()->IsModified() && child->windowTitle().endsWith('*');
  }

  static constexpr int kNone = -1;
};

TEST_F(FlatSaveTest, AFlatFormatLeavesALayeredDocumentModified) {
  struct Case {
    const char* name;
    int extra;
    bool kept_whole;
  };
  const Case cases[] = {
      {"two.png", IFH_ADD_NEW_LAYER, false},   {"two.jpg", IFH_ADD_NEW_LAYER, false},
      {"two.bmp", IFH_ADD_NEW_LAYER, false},   {"group.png", IFH_ADD_NEW_LAYER_GROUP, false},
      {"one.png", kNone, true},                {"one.jpg", kNone, true},
      {"two.pvd", IFH_ADD_NEW_LAYER, true},    {"group.psd", IFH_ADD_NEW_LAYER_GROUP, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildFrame* child = Document(c.extra);
    ASSERT_NE(child, nullptr);
    const std::string path = dir_.File(c.name);
    ASSERT_TRUE(frame_->SaveDocumentAs(child, path));
    EXPECT_TRUE(fs::is_regular_file(path)) << "the picture is written all the same";
    EXPECT_EQ(child->GetDocument()->GetPathName(), path) << "a later save goes to the same file";
    QTest::qWait(20);  // every post of the save has arrived
    EXPECT_EQ(Marked(child), !c.kept_whole);
    frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
    ASSERT_TRUE(child->close());
    QCoreApplication::processEvents();
  }
}

// The question's Save writes the picture again and lets the window close or
// the program quit: it neither asks in a loop nor refuses.
TEST_F(FlatSaveTest, SavingAtTheQuestionStillClosesAndQuits) {
  ChildFrame* child = Document(IFH_ADD_NEW_LAYER);
  ASSERT_NE(child, nullptr);
  const std::string path = dir_.File("layers.png");
  ASSERT_TRUE(frame_->SaveDocumentAs(child, path));
  fs::remove(path);
  int asked = 0;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Save);
  };
  EXPECT_TRUE(child->close());
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 1) << "the layers are kept nowhere yet";
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());

  // Quitting with two such documents: one question, Save all, and the program ends.
  std::string paths[2];
  for (int i = 0; i < 2; ++i) {
    ChildFrame* c = Document(IFH_ADD_NEW_LAYER);
    ASSERT_NE(c, nullptr);
    paths[i] = dir_.File("quit" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(frame_->SaveDocumentAs(c, paths[i]));
  }
  for (const std::string& p : paths) fs::remove(p);
  QTest::qWait(20);
  int asked_all = 0;
  frame_->m_AskSaveAll = [&](const QStringList& titles) {
    ++asked_all;
    EXPECT_EQ(titles.size(), 2);
    return int(QMessageBox::SaveAll);
  };
  asked = 0;
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(asked_all, 1);
  EXPECT_EQ(asked, 0);
  for (const std::string& p : paths) EXPECT_TRUE(fs::is_regular_file(p)) << p;
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

}  // namespace
