// A layer opacity typed in the layers pane and not yet entered shows on the
// canvas at once. Closing the document's window or quitting then must count
// it as work: the question is asked, Cancel keeps the window with the
// opacity as typed, and nothing is dropped without a word.

#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "panes/CLayerStrips.h"
#include "panes/CLayerWnd.h"
#include "widgets/CEditSliderCtrl.h"

namespace {

using PendingEditAtCloseTest = GuiFixture;

TEST_F(PendingEditAtCloseTest, ATypedOpacityMakesClosingAndQuittingAsk) {
  struct Case {
    const char* how;
    std::function<bool(MainFrame&, ChildFrame&)> close;  // true when it closed
  };
  const Case cases[] = {
      {"the document's window", [](MainFrame&, ChildFrame& c) { return c.close(); }},
      {"the program", [](MainFrame& f, ChildFrame&) { return f.close(); }},
  };
  for (const Case& c : cases) {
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

    int asked = 0;
    frame_->m_AskSaveChanges = [&](const QString&) {
      ++asked;
      return int(QMessageBox::Cancel);
    };
    EXPECT_FALSE(c.close(*frame_, *child));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1) << "the typed opacity is work to ask about";
    ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(child->GetDocument()->IsModified());
    EXPECT_EQ(layer->GetOpacity(), 40 * 255 / 100);
    EXPECT_EQ(file->GetUndoHandleSize(), 2u) << "the new document and the opacity";

    // Leave the next case a clean slate.
    frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
    ASSERT_TRUE(child->close());
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  }
}

}  // namespace
