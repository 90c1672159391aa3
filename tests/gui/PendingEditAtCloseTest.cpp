// A layer opacity typed in the layers pane and not yet entered shows on the
// canvas at once. Closing the document's window or quitting then must count
// it as work: the question is asked, Cancel keeps the window with the
// opacity as typed, and nothing is dropped without a word. A layer name
// typed into the rename box and not entered is work the same way, and a
// save writes it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerPanel.h"
#include "panes/CLayerStrips.h"
#include "panes/CLayerWnd.h"
#include "widgets/CEditSliderCtrl.h"

namespace {

// The two ways a document's window goes: closed itself, or with the program.
struct CloseWay {
  const char* how;
  std::function<bool(MainFrame&, ChildFrame&)> close;  // true when it closed
};
const CloseWay kCloseWays[] = {
    {"the document's window", [](MainFrame&, ChildFrame& c) { return c.close(); }},
    {"the program", [](MainFrame& f, ChildFrame&) { return f.close(); }},
};

class PendingEditAtCloseTest : public GuiFixture {
 protected:
  // Closes the way given, answering Cancel to the question; how many times
  // it was asked.
  int CloseAnsweringCancel(const CloseWay& way, ChildFrame* child) {
    int asked = 0;
    frame_->m_AskSaveChanges = [&](const QString&) {
      ++asked;
      return int(QMessageBox::Cancel);
    };
    EXPECT_FALSE(way.close(*frame_, *child));
    QCoreApplication::processEvents();
    return asked;
  }

  // Leaves the next case a clean slate.
  void DiscardAndClose(ChildFrame* child) {
    frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
    ASSERT_TRUE(child->close());
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  }
};

std::string NameOf(const IImgLayer& layer) {
  std::vector<char> name(static_cast<size_t>(layer.GetNameSize()) + 1);
  layer.GetName(name.data());
  return name.data();
}

// Opens the rename box on the selected layer's row, as a double click on its
// name does, and types `name` over the old one without entering it.
void TypeLayerName(CLayerWnd* pane, const std::shared_ptr<ImgFile>& file, const QString& name) {
  pane->show();
  CLayerFrame* list = pane->Frame();
  const std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
  ASSERT_NE(layer, nullptr);
  ASSERT_EVENTUALLY(list->RowOf(layer.get()) != nullptr);
  const QPoint at = list->ToViewport(list->RowOf(layer.get())->NameBox()).center();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QLineEdit* box = list->RenameBox();
  ASSERT_TRUE(box->isVisible());
  box->selectAll();
  QTest::keyClicks(box, name);
  ASSERT_TRUE(box->isVisible()) << "typed, not entered";
}

TEST_F(PendingEditAtCloseTest, ATypedOpacityMakesClosingAndQuittingAsk) {
  for (const CloseWay& c : kCloseWays) {
    SCOPED_TRACE(c.how);
    ChildFrame* child = NewWhiteDocument(60, 40);
    ASSERT_NE(child, nullptr);
    const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    ASSERT_TRUE(frame_->SaveDocumentAs(child, dir_.File(std::string("typed_") + c.how + ".pvd")));
    ASSERT_FALSE(child->GetDocument()->IsModified());

    CLayerWnd* pane = frame_->GetLayerWnd();
    pane->show();
    CEditSliderCtrl* slider = pane->AlphaEdit()->Slider();
    ASSERT_EVENTUALLY(slider->isEnabled() && slider->GetValue() == 100);
    QLineEdit* number = slider->NumberBox();
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, "40");
    const std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetOpacity(), 40 * 255 / 100) << "the canvas shows the typed opacity";

    EXPECT_EQ(CloseAnsweringCancel(c, child), 1) << "the typed opacity is work to ask about";
    ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(child->GetDocument()->IsModified());
    EXPECT_EQ(layer->GetOpacity(), 40 * 255 / 100);
    EXPECT_EQ(file->GetUndoHandleSize(), 2u) << "the new document and the opacity";

    ASSERT_NO_FATAL_FAILURE(DiscardAndClose(child));
  }
}

TEST_F(PendingEditAtCloseTest, ATypedLayerNameIsKeptByClosingQuittingAndSaving) {
  for (const CloseWay& c : kCloseWays) {
    SCOPED_TRACE(c.how);
    ChildFrame* child = NewWhiteDocument(60, 40);
    ASSERT_NE(child, nullptr);
    const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
    ASSERT_TRUE(frame_->SaveDocumentAs(child, dir_.File(std::string("named_") + c.how + ".pvd")));
    ASSERT_FALSE(child->GetDocument()->IsModified());
    const std::shared_ptr<IImgLayer> layer = file->GetSelectLayer().lock();
    ASSERT_NO_FATAL_FAILURE(TypeLayerName(frame_->GetLayerWnd(), file, QStringLiteral("sketch")));

    EXPECT_EQ(CloseAnsweringCancel(c, child), 1) << "the typed name is work to ask about";
    ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(child->GetDocument()->IsModified());
    EXPECT_EQ(NameOf(*layer), "sketch");

    ASSERT_NO_FATAL_FAILURE(DiscardAndClose(child));
  }
}

// The save command (Ctrl+S on a document that has its file) opens no dialog
// that would take the focus from the box: the name is recorded first, the
// file holds it and the document counts as saved.
TEST_F(PendingEditAtCloseTest, SavingWritesATypedLayerName) {
  ChildFrame* child = NewWhiteDocument(60, 40);
  ASSERT_NE(child, nullptr);
  const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  const std::string path = dir_.File("named.pvd");
  ASSERT_TRUE(frame_->SaveDocumentAs(child, path));
  ASSERT_NO_FATAL_FAILURE(TypeLayerName(frame_->GetLayerWnd(), file, QStringLiteral("sketch")));

  frame_->OnCommand(ID_FILE_SAVE);
  QTest::qWait(20);  // every post of the save has arrived
  EXPECT_FALSE(child->GetDocument()->IsModified()) << "the name is in the file";
  EXPECT_FALSE(frame_->GetLayerWnd()->Frame()->RenameBox()->isVisible());
  const std::shared_ptr<ImgFile> reopened = engine_->LoadImgFile(path.c_str());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(NameOf(*reopened->GetLayerAtIndex(0)), "sketch");
  engine_->DeleteImgFile(reopened);
}

}  // namespace
