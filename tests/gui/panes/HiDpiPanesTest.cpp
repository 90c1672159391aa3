// The panes' pictures on a scaled desktop (run at QT_SCALE_FACTOR 2 and 1.5
// by the ctests gui_canvas_scale_*): the layer thumbnails and the
// navigator's thumbnail hold one pixel per screen pixel, so they are sharp,
// and are drawn at the pane's own size. At scale 1 they are what they were.

#include <QImage>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerPanel.h"
#include "panes/CLayerWnd.h"
#include "panes/CNavigatorWnd.h"
#include "panes/CPreviewFrame.h"

namespace {

using HiDpiPanesTest = GuiFixture;

QSize Device(QSize logical, qreal dpr) { return (QSizeF(logical) * dpr).toSize(); }

TEST_F(HiDpiPanesTest, LayerThumbnailsAtAnyRatioKeepTheirSizeAndCheckerInPanePixels) {
  ChildFrame* child = NewWhiteDocument(64, 48);
  ASSERT_NE(child, nullptr);
  const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  auto* add = static_cast<AddNewLayerHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  ASSERT_TRUE(file->DoImgFileHandle(add));
  const std::shared_ptr<IImgLayer> empty = add->GetNewLayer().lock();
  ASSERT_NE(empty, nullptr);
  for (const double dpr : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(dpr);
    const QImage t = RenderLayerThumbnail(*empty, 64, 48, dpr);
    EXPECT_EQ(t.size(), Device(QSize(40, 30), dpr));
    EXPECT_EQ(t.deviceIndependentSize().toSize(), QSize(40, 30));
    // The checker's cells are 8 pane pixels: white up to x 8, grey from x 8.
    EXPECT_EQ(t.pixel(int(7 * dpr), 0), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(int(8 * dpr), 0), qRgb(100, 100, 100));
  }
  // The pane renders them at its own screen's ratio.
  frame_->GetLayerWnd()->show();
  CLayerFrame* list = frame_->GetLayerWnd()->Frame();
  const qreal ratio = list->devicePixelRatioF();
  ASSERT_EVENTUALLY(!list->Rows().empty() && list->Rows().front() && !list->Rows().front()->IsThumbnailDirty() &&
                    !list->Rows().front()->Thumbnail().isNull());
  const QImage shown = list->Rows().front()->Thumbnail();
  EXPECT_EQ(shown.devicePixelRatio(), ratio);
  EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(40, 30));
}

TEST_F(HiDpiPanesTest, NavigatorThumbnailHoldsTheScreensPixels) {
  CNavigatorWnd* pane = frame_->GetNavigatorWnd();
  pane->show();
  pane->setFloating(true);
  pane->resize(260, 280);
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  CPreviewFrame* preview = pane->Preview();
  ASSERT_EVENTUALLY(preview->File() && !preview->Thumbnail().isNull() && !preview->IsRefreshing());
  const qreal ratio = preview->devicePixelRatioF();
  const QSize logical = preview->ThumbnailSize();
  EXPECT_EQ(preview->Thumbnail().size(), Device(logical, ratio));
  EXPECT_EQ(preview->Thumbnail().devicePixelRatio(), ratio);
}

}  // namespace
