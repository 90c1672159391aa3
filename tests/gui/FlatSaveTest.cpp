// Saving under a format that keeps only the composed picture (PNG, JPEG,
// BMP, ...): the file is written, but a document of several layers, with a
// group or with its one layer hidden (or at opacity 0) is not held whole by
// it, so it stays modified and closing or quitting still asks, and a Save
// answered there goes through the save dialog. A document of one plain layer shown, and any
// document saved in a layered format, counts as saved.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgFileIOMG.h"

namespace {

namespace fs = std::filesystem;

class FlatSaveTest : public GuiFixture {
 protected:
  // A new document with `extra` recorded on top of its one layer.
  ChildFrame* Document(int extra_kind) {
    ChildFrame* child = NewWhiteDocument(48, 32);
    if (!child) return nullptr;
    const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    if (extra_kind == kHiddenLayer) {
      file->GetLayerAtIndex(0)->SetVisible(false);
    } else if (extra_kind == kClearLayer) {
      file->GetLayerAtIndex(0)->SetOpacityPer(0);
    } else if (extra_kind != kNone) {
      ImgFileHandle* add = file->CreateImgFileHandle(extra_kind);
      if (!add || !file->DoImgFileHandle(add)) return nullptr;
    }
    child->CatchUpWithHistory();
    return child;
  }
  // A document saved as `name` in the test folder, the file then removed so
  // that a later write of it shows.
  ChildFrame* SavedAndRemoved(int extra_kind, const std::string& name) {
    ChildFrame* child = Document(extra_kind);
    if (!child || !frame_->SaveDocumentAs(child, dir_.File(name))) return nullptr;
    fs::remove(dir_.File(name));
    return child;
  }
  // The close question answered Save, each time counted in `asked`.
  void AnswerSave(int& asked) {
    frame_->m_AskSaveChanges = [&asked](const QString&) {
      ++asked;
      return int(QMessageBox::Save);
    };
  }
  bool Marked(ChildFrame* child) const {
    return child->GetDocument()->IsModified() && child->windowTitle().endsWith('*');
  }

  static constexpr int kNone = -1;
  static constexpr int kHiddenLayer = -2;  // the one layer hidden, nothing added
  static constexpr int kClearLayer = -3;   // the one layer at opacity 0, nothing added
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
      {"hidden.jpg", kHiddenLayer, false},     {"clear.png", kClearLayer, false},
      {"hidden.pvd", kHiddenLayer, true},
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

// The close and quit questions' Save for a document its own flat file does
// not hold whole: writing the picture again would close the window on layers
// kept nowhere, so the save dialog opens as for an untitled document, with
// the name in the native layered format proposed beside the picture.
TEST_F(FlatSaveTest, SaveAtTheQuestionOffersTheLayeredFormat) {
  struct Way {
    const char* name;
    std::function<bool(ChildFrame*)> close;
  };
  const Way ways[] = {
      {"closing the window", [](ChildFrame* c) { return c->close(); }},
      // Last: the program ends.
      {"quitting", [this](ChildFrame*) { return frame_->close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ChildFrame* child = SavedAndRemoved(IFH_ADD_NEW_LAYER, std::string(way.name) + ".png");
    ASSERT_NE(child, nullptr);
    const std::string png = dir_.File(std::string(way.name) + ".png");
    const std::string pvd = dir_.File(std::string(way.name) + ".pvd");
    int asked = 0;
    AnswerSave(asked);
    QString proposed, type;
    bool closed = false;
    EXPECT_EQ(WithModal<QFileDialog>([&] { closed = way.close(child); },
                                     [&](QFileDialog* dlg) {
                                       proposed = dlg->selectedFiles().value(0);
                                       type = dlg->selectedNameFilter();
                                       TypeFileName(dlg, proposed.toStdString());
                                     }),
              1);
    EXPECT_EQ(proposed.toStdString(), pvd);
    EXPECT_TRUE(type.startsWith("Pravelo")) << type.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(fs::exists(png)) << "the picture is not written again";
    const std::shared_ptr<ImgFile> back = ImgFileIOMG::LoadImgFile(pvd.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLayerSize(), 2) << "both layers are kept";
  }
}

// Nothing written at the offered save keeps the window and the program:
// the dialog cancelled, the painter's refusal to replace a file of the
// proposed name, a refused save (the name is another open document's).
TEST_F(FlatSaveTest, NoSaveAtTheOfferKeepsTheDocumentOpen) {
  ChildFrame* other = Document(kNone);
  ASSERT_NE(other, nullptr);
  const std::string open_pvd = dir_.File("open.pvd");
  ASSERT_TRUE(frame_->SaveDocumentAs(other, open_pvd));
  const std::string kept_pvd = dir_.File("kept.pvd");
  WriteAll(kept_pvd, "painted elsewhere");
  struct Case {
    const char* name;
    QMessageBox::StandardButton replace;  // NoButton: no question expected
    bool fails;
  };
  const Case cases[] = {
      {"cancel", QMessageBox::NoButton, false},
      {"kept", QMessageBox::No, false},
      {"open", QMessageBox::Yes, true},
  };
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Save); };
  for (const Case& c : cases) {
    for (const bool quit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (quit ? " at quit" : " at close"));
      ChildFrame* child = SavedAndRemoved(IFH_ADD_NEW_LAYER, std::string(c.name) + ".png");
      ASSERT_NE(child, nullptr);
      const std::string png = dir_.File(std::string(c.name) + ".png");
      save_failures_.clear();
      bool closed = true;
      int questions = 0;
      const int dialogs = WithModal<QFileDialog>(
          [&] {
            questions = WithModal<QMessageBox>([&] { closed = quit ? frame_->close() : child->close(); },
                                               [&](QMessageBox* box) {
                                                 if (QAbstractButton* b = box->button(c.replace)) b->click();
                                               });
          },
          [&](QFileDialog* dlg) {
            // Cancel: the step leaves the dialog, which is then rejected.
            if (c.replace == QMessageBox::NoButton) return;
            TypeFileName(dlg, dlg->selectedFiles().value(0).toStdString());
          });
      EXPECT_EQ(dialogs, 1);
      EXPECT_EQ(questions, c.replace == QMessageBox::NoButton ? 0 : 1);
      EXPECT_FALSE(closed);
      ASSERT_TRUE(frame_->MdiArea()->subWindowList().contains(child));
      EXPECT_TRUE(Marked(child));
      EXPECT_FALSE(fs::exists(png));
      EXPECT_EQ(ReadAll(kept_pvd), "painted elsewhere");
      EXPECT_EQ(save_failures_.size(), c.fails ? 1 : 0);
      frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
      ASSERT_TRUE(child->close());
      frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Save); };
    }
  }
}

// The painter may still pick a flat type in the offered dialog: the
// picture is written and the window closes without asking again.
TEST_F(FlatSaveTest, AFlatTypePickedAtTheOfferIsWrittenAndTheCloseGoesOn) {
  ChildFrame* child = SavedAndRemoved(IFH_ADD_NEW_LAYER, "picked.png");
  ASSERT_NE(child, nullptr);
  const std::string png = dir_.File("picked.png");
  int asked = 0;
  AnswerSave(asked);
  bool closed = false;
  EXPECT_EQ(WithModal<QFileDialog>([&] { closed = child->close(); },
                                   [&](QFileDialog* dlg) { ChooseTypeAndName(dlg, "PNG", png); }),
            1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::is_regular_file(png));
  EXPECT_FALSE(fs::exists(dir_.File("picked.pvd")));
}

// A document its picture holds whole saves there at the question, as
// before: no dialog.
TEST_F(FlatSaveTest, AOneLayerPictureIsSavedAgainWithoutADialog) {
  ChildFrame* child = SavedAndRemoved(kNone, "one.png");
  ASSERT_NE(child, nullptr);
  const std::string png = dir_.File("one.png");
  PaintBlock(child->GetDocument()->GetImgFile(), RECT{0, 0, 8, 8}, TskPixel32{0xFF0000FFu});
  child->CatchUpWithHistory();
  ASSERT_TRUE(Marked(child));
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Save); };
  bool closed = false;
  EXPECT_EQ(WithModal<QFileDialog>([&] { closed = child->close(); }, [](QFileDialog*) {}), 0);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(fs::is_regular_file(png));
}

// Quitting with several modified documents, "save all": each layered
// document with a flat file gets its own dialog (one kept layered, one
// knowingly flat), a one-layer picture is written where it is, and no window
// is asked again.
TEST_F(FlatSaveTest, SaveAllAtQuitOffersEachLayeredDocumentItsDialog) {
  ChildFrame* layered = Document(IFH_ADD_NEW_LAYER);
  ChildFrame* grouped = Document(IFH_ADD_NEW_LAYER_GROUP);
  ChildFrame* one = Document(kNone);
  ASSERT_TRUE(layered && grouped && one);
  ASSERT_TRUE(frame_->SaveDocumentAs(layered, dir_.File("layered.png")));
  ASSERT_TRUE(frame_->SaveDocumentAs(grouped, dir_.File("grouped.jpg")));
  ASSERT_TRUE(frame_->SaveDocumentAs(one, dir_.File("one.bmp")));
  for (const char* name : {"layered.png", "grouped.jpg", "one.bmp"}) fs::remove(dir_.File(name));
  PaintBlock(one->GetDocument()->GetImgFile(), RECT{0, 0, 8, 8}, TskPixel32{0xFF0000FFu});
  QTest::qWait(20);  // every post of the saves and the edit has arrived
  int asked = 0, asked_all = 0;
  AnswerSave(asked);
  frame_->m_AskSaveAll = [&](const QStringList& titles) {
    ++asked_all;
    EXPECT_EQ(titles.size(), 3);
    return int(QMessageBox::SaveAll);
  };
  QStringList proposed;
  bool closed = false;
  EXPECT_EQ(WithModal<QFileDialog>([&] { closed = frame_->close(); },
                                   [&](QFileDialog* dlg) {
                                     proposed << QFileInfo(dlg->selectedFiles().value(0)).fileName();
                                     if (proposed.size() == 1) {
                                       TypeFileName(dlg, dlg->selectedFiles().value(0).toStdString());
                                     } else {
                                       ChooseTypeAndName(dlg, "JPEG", dir_.File("grouped.jpg"));
                                     }
                                   }),
            2);
  EXPECT_EQ(proposed, QStringList({"layered.pvd", "grouped.pvd"}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked_all, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(fs::exists(dir_.File("layered.png")));
  for (const char* name : {"layered.pvd", "grouped.jpg", "one.bmp"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_.File(name))) << name;
  }
}

}  // namespace
