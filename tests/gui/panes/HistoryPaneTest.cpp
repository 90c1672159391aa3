// The history pane as a painter uses it: strokes listed oldest first, a click
// on a row steps the document back or forth to it, the steps that can be
// redone in grey, and the list following the active document.

#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "panes/CHistoryWnd.h"
#include "panes/HistoryListModel.h"

namespace {

// What a step leaves: every layer's pixels and the composed canvas.
struct DocumentShot {
  std::vector<cv::Mat> layers;
  cv::Mat composite;
};

DocumentShot Shoot(const ImgFile& file) {
  DocumentShot shot;
  const cv::Size size = file.GetImgSize();
  for (int i = 0; i < file.GetLayerSize(); ++i) {
    cv::Mat m = cv::Mat::zeros(size, CV_8UC4);
    file.GetLayerAtIndex(i)->CopyLayerImage(&m, 0, 0, 0, 0, size.width, size.height, nullptr);
    shot.layers.push_back(m);
  }
  shot.composite = cv::Mat::zeros(size, CV_8UC4);
  file.CopyFileImage(&shot.composite);
  return shot;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

bool Same(const DocumentShot& a, const DocumentShot& b) {
  if (a.layers.size() != b.layers.size() || !Same(a.composite, b.composite)) return false;
  for (size_t i = 0; i < a.layers.size(); ++i) {
    if (!Same(a.layers[i], b.layers[i])) return false;
  }
  return true;
}

class HistoryPaneTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    pane_ = frame_->GetHistoryWnd();
    ASSERT_NE(pane_, nullptr);
    pane_->show();
    list_ = pane_->Frame()->List();
    model_ = pane_->Frame()->Model();
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }

  void OpenDocument(int w = 200, int h = 150) {
    child_ = NewWhiteDocument(w, h);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    ASSERT_TRUE(WaitForFrame(view_));
  }

  void MouseStroke(double y) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, ImgToWnd(*file_, 20, y));
    for (int x = 30; x <= 180; x += 10) QTest::mouseMove(vp, ImgToWnd(*file_, x, y));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ImgToWnd(*file_, 180, y));
  }

  void ClickRow(int row) {
    const QModelIndex at = model_->index(row);
    list_->scrollTo(at);
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualRect(at).center());
  }

  // The rows as the pane shows them match the document's two lists.
  bool RowsMatchDocument() const {
    const int n = static_cast<int>(file_->GetUndoHandleSize());
    const int m = static_cast<int>(file_->GetRedoHandleSize());
    if (model_->rowCount() != n + m || model_->CurrentPosition() != n - 1) return false;
    for (int i = 0; i < n + m; ++i) {
      const ImgFileHandle* h = i < n ? file_->GetUndoHandleAt(i) : file_->GetRedoHandleAt(m - 1 - (i - n));
      if (model_->index(i).data().toString() != QString::fromUtf8(h->m_HandleName)) return false;
    }
    return true;
  }
  int SelectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
  }
  bool IsGrey(int row) const {
    return model_->index(row).data(Qt::ForegroundRole).value<QBrush>().color().rgb() ==
           HistoryListModel::kRedoableText;
  }
  // Rows 0 .. current black, the rest grey, the current one selected.
  void ExpectColoursFrom(int current) const {
    for (int r = 0; r < model_->rowCount(); ++r) EXPECT_EQ(IsGrey(r), r > current) << "row " << r;
    EXPECT_EQ(SelectedRow(), current);
  }

  CHistoryWnd* pane_ = nullptr;
  QListView* list_ = nullptr;
  HistoryListModel* model_ = nullptr;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};

TEST_F(HistoryPaneTest, ClickingRowsStepsTheDocumentToEachStrokeAndANewStrokeDropsTheGreyRows) {
  if (SelectInkstroke() == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  OpenDocument();
  ASSERT_EVENTUALLY(RowsMatchDocument());
  ASSERT_EQ(model_->rowCount(), 1);  // the new document's own entry
  ExpectColoursFrom(0);
  std::vector<DocumentShot> after{Shoot(*file_)};
  for (int i = 0; i < 5; ++i) {
    MouseStroke(20 + 25 * i);
    ASSERT_TRUE(WaitForFrame(view_));
    after.push_back(Shoot(*file_));
    ASSERT_FALSE(Same(after[i], after[i + 1])) << "stroke " << i << " painted nothing";
  }
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 5);
  ExpectColoursFrom(5);

  // The first row, the third, the last: each click lands on that step.
  for (int row : {0, 2, 5}) {
    ClickRow(row);
    ASSERT_EVENTUALLY(static_cast<int>(file_->GetUndoHandleSize()) == row + 1);
    ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == row);
    ASSERT_TRUE(WaitForFrame(view_));
    EXPECT_TRUE(Same(Shoot(*file_), after[row])) << "row " << row;
    ExpectColoursFrom(row);
    EXPECT_EQ(model_->rowCount(), 6);
  }

  // Back to the second stroke, then a new stroke: the grey rows go.
  ClickRow(2);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 2);
  MouseStroke(140);
  ASSERT_EVENTUALLY(RowsMatchDocument() && model_->rowCount() == 4 && SelectedRow() == 3);
  ExpectColoursFrom(3);
  EXPECT_EQ(file_->GetRedoHandleSize(), 0u);
}

TEST_F(HistoryPaneTest, UndoAndRedoByOtherMeansMoveTheCurrentRow) {
  OpenDocument();
  for (const char* name : {"E1", "E2", "E3"}) PaintBlock(file_, RECT{10, 10, 40, 40}, tskPixel32(255, 0, 0, 255), name);
  file_->Undo(2);
  ASSERT_EVENTUALLY(RowsMatchDocument());
  // An edit's entry names the edit and its layer.
  EXPECT_TRUE(model_->index(1).data().toString().startsWith("E1"));
  EXPECT_TRUE(model_->index(3).data().toString().startsWith("E3"));
  ExpectColoursFrom(1);

  // Every entry undone: nothing selected, every row grey.
  file_->Undo(2);
  ASSERT_EVENTUALLY(RowsMatchDocument() && model_->CurrentPosition() == -1);
  ExpectColoursFrom(-1);

  file_->Redo(4);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 3);
  ExpectColoursFrom(3);

  // A step taken back and dropped without an event (a cancelled effect)
  // leaves no grey row behind.
  // The removal of the selected row is no click either.
  PaintBlock(file_, RECT{50, 50, 60, 60}, tskPixel32(0, 255, 0, 255), "cancelled");
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 4);
  file_->Undo(1);
  file_->DiscardLastUndone();
  ASSERT_EVENTUALLY(RowsMatchDocument() && model_->rowCount() == 4);
  ExpectColoursFrom(3);
  EXPECT_EQ(file_->GetUndoHandleSize(), 4u);
}

// Clicks that arrive together (the window system hands over the clicks made
// while a long undo ran) before the rows caught up: each lands on its row.
TEST_F(HistoryPaneTest, ClicksBeforeTheRowsCaughtUpStepToTheClickedRows) {
  OpenDocument();
  for (const char* name : {"E1", "E2", "E3", "E4", "E5"})
    PaintBlock(file_, RECT{10, 10, 40, 40}, tskPixel32(255, 0, 0, 255), name);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 5);
  struct Burst {
    std::vector<int> rows;
    int lands;  // the row the document stands on afterwards
  };
  const Burst bursts[] = {
      {{3, 1}, 1},     // back twice
      {{4, 2}, 2},     // forward, then back
      {{0, 5}, 5},     // the oldest row, then the newest
      {{2, 2, 4}, 4},  // the same row twice
  };
  for (const Burst& b : bursts) {
    for (int row : b.rows) ClickRow(row);
    ASSERT_EQ(static_cast<int>(file_->GetUndoHandleSize()) - 1, b.lands) << "burst ending on " << b.lands;
    ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == b.lands);
    ExpectColoursFrom(b.lands);
  }

  // At the history limit a new step drops the oldest row: a click that comes
  // before the rows caught up still names the entry it was made on.
  file_->SetNumOfHistory(5);
  ImgFileHandle* h = file_->CreateImgFileHandle(IFH_NULL);
  std::snprintf(h->m_HandleName, sizeof h->m_HandleName, "E6");
  file_->DoImgFileHandle(h);
  ClickRow(3);  // E3 as shown, now the document's third entry
  EXPECT_EQ(file_->GetUndoHandleSize(), 3u);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 2);
  EXPECT_TRUE(model_->index(2).data().toString().startsWith("E3"));
}

// The highlight shows where the document stands: a click that selects no row
// leaves it on the current row and steps nothing.
TEST_F(HistoryPaneTest, ClicksThatSelectNoRowKeepTheCurrentRowHighlighted) {
  OpenDocument();
  for (const char* name : {"E1", "E2", "E3"}) PaintBlock(file_, RECT{10, 10, 40, 40}, tskPixel32(255, 0, 0, 255), name);
  file_->Undo(1);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 2);
  QWidget* vp = list_->viewport();
  const QRect last = list_->visualRect(model_->index(model_->rowCount() - 1));
  const QPoint below(last.left() + 10, last.bottom() + 6);
  ASSERT_TRUE(vp->rect().contains(below)) << "no room below the rows";
  ASSERT_FALSE(list_->indexAt(below).isValid());
  struct Click {
    const char* what;
    QPoint at;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Click& c : {Click{"below the rows", below, Qt::NoModifier},
                         Click{"Ctrl on the current row", list_->visualRect(model_->index(2)).center(),
                               Qt::ControlModifier}}) {
    QTest::mouseClick(vp, Qt::LeftButton, c.modifiers, c.at);
    QCoreApplication::processEvents();
    EXPECT_EQ(SelectedRow(), 2) << c.what;
    EXPECT_EQ(file_->GetUndoHandleSize(), 3u) << c.what;
    EXPECT_EQ(file_->GetRedoHandleSize(), 1u) << c.what;
    ExpectColoursFrom(2);
  }
  // A row clicked afterwards still steps the document to it.
  ClickRow(1);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 1);
}

TEST_F(HistoryPaneTest, FollowsTheActiveDocumentWithItsRedoRows) {
  OpenDocument();
  ChildFrame* first = child_;
  const std::shared_ptr<ImgFile> first_file = file_;
  for (const char* name : {"A1", "A2"}) PaintBlock(file_, RECT{0, 0, 10, 10}, tskPixel32(0, 0, 0, 255), name);
  file_->Undo(1);
  OpenDocument(100, 100);
  ASSERT_EVENTUALLY(pane_->Frame()->File() == file_ && RowsMatchDocument());
  EXPECT_EQ(model_->rowCount(), 1);

  frame_->MdiArea()->setActiveSubWindow(first);
  file_ = first_file;
  ASSERT_EVENTUALLY(pane_->Frame()->File() == first_file && RowsMatchDocument());
  ASSERT_EQ(model_->rowCount(), 3);
  EXPECT_TRUE(model_->index(2).data().toString().startsWith("A2"));
  ExpectColoursFrom(1);
}

TEST_F(HistoryPaneTest, AtTheHistoryLimitEachStepMovesOneRowNotTheWholeList) {
  OpenDocument();
  file_->SetNumOfHistory(2000);
  for (int i = 1; i < 2000; ++i) {
    ImgFileHandle* h = file_->CreateImgFileHandle(IFH_NULL);
    ASSERT_NE(h, nullptr);
    std::snprintf(h->m_HandleName, sizeof h->m_HandleName, "step %d", i);
    file_->DoImgFileHandle(h);
  }
  ASSERT_EVENTUALLY(RowsMatchDocument() && model_->rowCount() == 2000 && SelectedRow() == 1999);

  QSignalSpy resets(model_, &QAbstractItemModel::modelReset);
  QSignalSpy removed(model_, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(model_, &QAbstractItemModel::rowsInserted);
  ImgFileHandle* h = file_->CreateImgFileHandle(IFH_NULL);
  std::snprintf(h->m_HandleName, sizeof h->m_HandleName, "newest");
  file_->DoImgFileHandle(h);
  ASSERT_EVENTUALLY(inserted.count() == 1);
  ASSERT_TRUE(RowsMatchDocument());
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(removed.count(), 1);  // only the oldest row
  EXPECT_EQ(removed[0][1].toInt(), 0);
  EXPECT_EQ(removed[0][2].toInt(), 0);
  EXPECT_EQ(inserted[0][1].toInt(), 1999);
  EXPECT_EQ(SelectedRow(), 1999);
  EXPECT_EQ(model_->index(0).data().toString(), "step 1");

  // Lowering the limit drops rows from the top; the current row stays last.
  file_->SetNumOfHistory(10);
  ASSERT_EVENTUALLY(RowsMatchDocument() && model_->rowCount() == 10);
  EXPECT_EQ(SelectedRow(), 9);
  EXPECT_EQ(model_->index(9).data().toString(), "newest");
  EXPECT_EQ(resets.count(), 0);
  // The current row is in sight.
  EXPECT_TRUE(list_->viewport()->rect().intersects(list_->visualRect(model_->index(9))));
}

TEST_F(HistoryPaneTest, ScreenshotOfThePane) {
  OpenDocument();
  for (const char* name : {"ブラシ", "ブラシ", "レイヤー追加", "ブラシ"}) {
    PaintBlock(file_, RECT{0, 0, 10, 10}, tskPixel32(0, 0, 0, 255), name);
  }
  file_->Undo(2);
  ASSERT_EVENTUALLY(RowsMatchDocument() && SelectedRow() == 2);
  pane_->resize(240, 220);
  EXPECT_TRUE(SaveScreenshot(pane_->grab().toImage(), "CHistoryWnd"));
}

}  // namespace
