// Closing documents with the layers, history and navigator panes showing
// them: the panes move to the document that stays, then to none, and keep no
// hold on a closed document (a large canvas would stay in memory, and a pane
// drawing it would read a document the engine has closed).

#include <array>
#include <memory>

#include <QMdiArea>
#include <QMessageBox>
#include <QTest>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/CHistoryWnd.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerWnd.h"
#include "panes/CNavigatorWnd.h"
#include "panes/CPreviewFrame.h"

namespace {

using LastDocumentClosedTest = GuiFixture;

TEST_F(LastDocumentClosedTest, PanesLetGoOfEachClosedDocument) {
  frame_->GetLayerWnd()->show();
  frame_->GetHistoryWnd()->show();
  frame_->GetNavigatorWnd()->show();
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
  const auto shown = [this] {
    return std::array<std::shared_ptr<ImgFile>, 3>{frame_->GetLayerWnd()->Frame()->File(),
                                                   frame_->GetHistoryWnd()->Frame()->File(),
                                                   frame_->GetNavigatorWnd()->Preview()->File()};
  };
  ChildFrame* a = NewWhiteDocument(300, 200);
  ChildFrame* b = NewWhiteDocument(200, 100);
  ASSERT_TRUE(a && b);
  std::weak_ptr<ImgFile> wa = a->GetDocument()->GetImgFile();
  std::weak_ptr<ImgFile> wb = b->GetDocument()->GetImgFile();
  frame_->MdiArea()->setActiveSubWindow(a);
  PaintBlock(wa.lock(), RECT{0, 0, 10, 10}, TskPixel32{0xFFFF0000u});
  ASSERT_EVENTUALLY(shown()[0] == wa.lock() && shown()[1] == wa.lock() && shown()[2] == wa.lock());

  ASSERT_TRUE(a->close());
  EXPECT_EVENTUALLY(wa.expired());
  EXPECT_EVENTUALLY(shown()[0] == wb.lock() && shown()[1] == wb.lock() && shown()[2] == wb.lock());

  ASSERT_TRUE(b->close());
  EXPECT_EVENTUALLY(wb.expired());
  for (const auto& f : shown()) EXPECT_EQ(f, nullptr);
  EXPECT_EQ(engine_->GetActiveFile(), nullptr);
}

}  // namespace
