// The canvas shows the brush cursor while a brush tool is selected and the
// arrow again once another tool is.

#include <QTest>

#include "CanvasView.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "canvex/Canvex.h"

namespace {

class CursorTest : public GuiFixture {};

TEST_F(CursorTest, BrushToolSelectedShowsTheCrossOverTheCanvas) {
  ChildFrame* child = NewWhiteDocument(64, 48);
  ASSERT_NE(child, nullptr);
  CanvasView* view = child->GetView();
  QWidget* vp = view->viewport();
  QTest::mouseMove(vp, QPoint(20, 20));
  EXPECT_EQ(view->CursorShape(), Qt::ArrowCursor);
  if (SelectInkstroke() == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  QTest::mouseMove(vp, QPoint(21, 20));
  EXPECT_EQ(view->CursorShape(), Qt::CrossCursor);
  EXPECT_EQ(vp->cursor().shape(), Qt::CrossCursor);
  // Without a move, the view's timer picks the change up.
  engine_->SetSelectTool(&tool_);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->CursorShape() == Qt::ArrowCursor; }, 5000));
  EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
