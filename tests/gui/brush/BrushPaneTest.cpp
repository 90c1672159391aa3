// The brush pane as a painter uses it: a click on a cell picks the brush the
// next stroke paints with, the cell menu deletes a brush, an imported
// Photoshop brush shows up and paints its picture, and a group of 500
// brushes renders each sample once however it is scrolled.

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include <opencv2/imgproc.hpp>

#include "BrushGuiFixture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "panes/CBrushPreviewFrame.h"

namespace {

std::shared_ptr<CXEMBrush> HardBrush(int radius) {
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(radius);
  brush->SetHardness(100);
  brush->SetInterval(25);
  brush->SetMinAlpha(0);
  brush->SetMinRadius(0);
  return brush;
}

using BrushPaneTest = BrushGuiTest;

TEST_F(BrushPaneTest, ClickedBrushPaintsTheNextStrokeAtItsRadius) {
  const int first = engine_->GetBrushSize();
  engine_->AddBrush(HardBrush(3));
  engine_->AddBrush(HardBrush(12));
  ASSERT_EQ(grid_->CellCount(), engine_->GetBrushSize());
  struct Case {
    int cell, radius, y;
  };
  for (const Case& c : {Case{first, 3, 60}, Case{first + 1, 12, 150}, Case{first, 3, 240}}) {
    ClickCell(c.cell);
    const std::shared_ptr<CXBrush> picked = engine_->GetSelectBrush();
    ASSERT_EQ(picked, engine_->GetBrushAtIndex(c.cell));
    EXPECT_EQ(grid_->SelectedCell(), c.cell);
    EXPECT_EQ(pane_->Preview()->ShownBrush(), picked);
    Stroke(c.y);
    ExpectWidthOfRadius(StrokeWidth(LayerAlpha(), 200, c.y), c.radius);
  }
  // A selection made elsewhere (the brush tool restoring its brush) shows.
  engine_->SetSelectBrush(first + 1);
  EXPECT_EQ(grid_->SelectedCell(), first + 1);
  EXPECT_EQ(pane_->Preview()->ShownBrush(), engine_->GetBrushAtIndex(first + 1));
}

TEST_F(BrushPaneTest, CellsFlowInAsManyColumnsAsTheWidthHolds) {
  for (int i = 0; i < 5; ++i) engine_->AddBrush(HardBrush(2 + i));
  struct Case {
    int width, columns;
  };
  for (const Case& c : {Case{149, 2}, Case{150, 3}, Case{30, 1}, Case{260, 5}}) {
    pane_->setFloating(true);
    grid_->resize(c.width + 2 * grid_->frameWidth(), 1000);
    ASSERT_EVENTUALLY(grid_->Columns() == c.columns);
    for (int k = 0; k < grid_->CellCount(); ++k) {
      EXPECT_EQ(grid_->CellRect(k).topLeft(), QPoint(50 * (k % c.columns), 50 * (k / c.columns))) << c.width;
      EXPECT_EQ(grid_->CellAt(CellCentre(k)), k) << c.width;
    }
  }
}

TEST_F(BrushPaneTest, CellMenuDeletesTheBrush) {
  engine_->AddBrush(HardBrush(6));
  const int count = engine_->GetBrushSize();
  const int cell = count - 2;  // the fixture's selected brush
  const std::shared_ptr<CXBrush> doomed = engine_->GetBrushAtIndex(cell);
  ASSERT_EQ(engine_->GetSelectBrush(), doomed);
  ASSERT_GT(InkedPixels(pane_->Preview()->Picture()), 0);
  ChooseFromCellMenu(cell, QStringLiteral("削除"));
  EXPECT_EQ(engine_->GetBrushSize(), count - 1);
  EXPECT_EQ(IndexOf(doomed), -1);
  EXPECT_EQ(grid_->CellCount(), count - 1);
  for (int k = 0; k < grid_->CellCount(); ++k) EXPECT_NE(grid_->BrushAt(k), doomed);
  // The deleted brush was the selected one: nothing is selected, the strip is white.
  EXPECT_EQ(engine_->GetSelectBrush(), nullptr);
  EXPECT_EQ(grid_->SelectedCell(), -1);
  EXPECT_EQ(InkedPixels(pane_->Preview()->Picture()), 0);
  // A right click on another cell selects it before its menu opens.
  ChooseFromCellMenu(count - 2, QStringLiteral("削除"));
  EXPECT_EQ(engine_->GetBrushSize(), count - 2);
}

TEST_F(BrushPaneTest, ImportedBrushShowsAndPaintsItsPicture) {
  const std::string abr = std::string(CX_TESTDATA_DIR) + "/abr/sample-and-pattern/src.abr";
  const int before = grid_->CellCount();
  // Tools > "ブラシの読み込み", the file typed into the dialog.
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr || !dlg->isVisible()) return;
    poll.stop();
    seen = true;
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    if (edit == nullptr) return dlg->reject();
    edit->setText(QString::fromStdString(abr));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  poll.start();
  frame_->OnCommand(ID_LOAD_BRUSH);
  poll.stop();
  ASSERT_TRUE(seen);
  ASSERT_EQ(grid_->CellCount(), before + 1);
  ClickCell(before);
  auto picture = std::dynamic_pointer_cast<CXImgBrush>(engine_->GetSelectBrush());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture, grid_->BrushAt(before));
  Shot(frame_.get(), "brush_pane");

  // One dab: its coverage has the shape of the brush's picture.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, Wnd(200, 150));
  ASSERT_TRUE(WaitForFrame(view_));
  const cv::Mat alpha = LayerAlpha();
  ASSERT_GT(cv::countNonZero(alpha), 1000);
  const cv::Rect box = cv::boundingRect(alpha);
  const cv::Mat sample = cv::imread(std::string(CX_TESTDATA_DIR) +
                                        "/abr/sample-and-pattern/sample-a8f34db0-4814-634e-807c-c61aecde18fd.png",
                                    cv::IMREAD_UNCHANGED);
  ASSERT_EQ(sample.type(), CV_8UC4);
  cv::Mat tip, scaled;
  cv::extractChannel(sample, tip, 3);
  cv::resize(tip, scaled, box.size(), 0, 0, cv::INTER_AREA);
  cv::Mat match;
  cv::matchTemplate(alpha(box), scaled, match, cv::TM_CCOEFF_NORMED);
  EXPECT_GT(match.at<float>(0, 0), 0.9f);
  // Not merely a blob: the picture turned upside down does not fit as well.
  cv::Mat flipped;
  cv::flip(scaled, flipped, 0);
  cv::matchTemplate(alpha(box), flipped, match, cv::TM_CCOEFF_NORMED);
  const float upside_down = match.at<float>(0, 0);
  cv::matchTemplate(alpha(box), scaled, match, cv::TM_CCOEFF_NORMED);
  EXPECT_GT(match.at<float>(0, 0), upside_down + 0.05f);

  // A stroke of it paints along the path.
  Stroke(60, 60, 340, 8);
  const cv::Mat stroke = LayerAlpha();
  for (int x : {80, 200, 320}) EXPECT_GT(StrokeWidth(stroke, x, 60, 40), 0) << x;
}

TEST_F(BrushPaneTest, FiveHundredBrushesRenderEachSampleOnce) {
  for (int i = 0; i < 500; ++i) engine_->AddBrush(HardBrush(1 + i % 40));
  grid_->viewport()->repaint();
  const int shown_first = grid_->SampleRenderCount();
  EXPECT_GT(shown_first, 0);
  EXPECT_LT(shown_first, 100);  // only what the viewport shows
  // Down to the end a screenful at a time, then back up with the wheel.
  const int cells = grid_->CellCount();
  for (int y = grid_->viewport()->height();; y += grid_->viewport()->height()) {
    const int before = grid_->GetScrollPosition().y();
    grid_->ScrollToDevicePosition(QPoint(0, y));
    grid_->viewport()->repaint();
    if (grid_->GetScrollPosition().y() == before) break;
  }
  EXPECT_EQ(grid_->SampleRenderCount(), cells);
  for (int guard = 0; grid_->GetScrollPosition().y() > 0 && guard < 1000; ++guard) {
    ASSERT_TRUE(grid_->DoMouseWheel(120, QPoint(10, 10)));
    grid_->viewport()->repaint();
  }
  EXPECT_EQ(grid_->SampleRenderCount(), cells);
  // A brush that changes renders again, only that one.
  grid_->BrushAt(0)->SetOrgRadius(30);
  grid_->viewport()->repaint();
  EXPECT_EQ(grid_->SampleRenderCount(), cells + 1);
}

// Choosing another brush set puts a brush of it in hand: a set never used
// before has none selected, and the next stroke was refused with
// "選択ブラシがありません" until a cell was clicked.
TEST_F(BrushPaneTest, ChosenGroupPutsItsFirstBrushInHand) {
  file_.reset();
  StopEngine();
  WriteAll(dir_.File("config/brush.xml"),
           "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxbrush>\n"
           "<brush_group name=\"one\"><brush type=\"em\" name=\"a\" radius=\"3\"/></brush_group>\n"
           "<brush_group name=\"two\"><brush type=\"em\" name=\"b\" radius=\"9\"/>"
           "<brush type=\"em\" name=\"c\" radius=\"5\"/></brush_group>\n</cxbrush>\n");
  StartEngine();
  pane_ = frame_->GetBrushSelectWnd();
  ASSERT_NE(pane_, nullptr);
  pane_->show();
  grid_ = pane_->Grid();
  auto* groups = pane_->findChild<QComboBox*>("BrushGroupBox");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->count(), 2);
  ASSERT_EQ(groups->currentIndex(), 0);
  QTest::keyClick(groups, Qt::Key_Down);
  ASSERT_EQ(engine_->GetSelectBrushGroupIndex(), 1);
  const std::shared_ptr<CXBrush> brush = engine_->GetSelectBrush();
  ASSERT_NE(brush, nullptr);
  EXPECT_STREQ(brush->GetName(), "b");
  EXPECT_EQ(grid_->SelectedCell(), 0);
  // A set left with another brush gives that one back.
  ClickCell(1);
  QTest::keyClick(groups, Qt::Key_Up);
  QTest::keyClick(groups, Qt::Key_Down);
  ASSERT_NE(engine_->GetSelectBrush(), nullptr);
  EXPECT_STREQ(engine_->GetSelectBrush()->GetName(), "c");
}

// The brush in hand stays in sight: picking the brush tool again (it
// announces its group anew) leaves the grid where it was scrolled, without
// rendering a sample again, and a group chosen again comes back scrolled to
// its brush in hand.
TEST_F(BrushPaneTest, GridKeepsTheBrushInHandInSight) {
  file_.reset();
  StopEngine();
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cxbrush>\n<brush_group name=\"many\">";
  for (int i = 0; i < 60; ++i) list += "<brush type=\"em\" name=\"b" + std::to_string(i) + "\" radius=\"4\"/>";
  list += "</brush_group>\n<brush_group name=\"other\"><brush type=\"em\" name=\"o\" radius=\"2\"/></brush_group>\n"
          "</cxbrush>\n";
  WriteAll(dir_.File("config/brush.xml"), list);
  StartEngine();
  pane_ = frame_->GetBrushSelectWnd();
  ASSERT_NE(pane_, nullptr);
  pane_->show();
  grid_ = pane_->Grid();
  ICXTool* ink = engine_->GetCXToolFromName("Inkstroke");
  ICXTool* oval = engine_->GetCXToolFromName("Ovalpick");
  if (ink == nullptr || oval == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  engine_->SetSelectTool(ink);
  ASSERT_EQ(engine_->GetSelectBrushGroupIndex(), 0);
  ASSERT_EQ(grid_->CellCount(), 60);
  ASSERT_EVENTUALLY(grid_->viewport()->height() >= CBrushSelectFrame::kCellSize &&
                    grid_->viewport()->height() < CBrushSelectFrame::kCellSize * 60 / grid_->Columns());
  const auto in_sight = [&](int cell) {
    const QRect shown(grid_->GetScrollPosition(), grid_->viewport()->size());
    return shown.contains(grid_->CellRect(cell));
  };
  ClickCell(57);
  ASSERT_EQ(engine_->GetSelectBrushIndex(), 57);
  const QPoint scrolled = grid_->GetScrollPosition();
  ASSERT_GT(scrolled.y(), 0);
  const int renders = grid_->SampleRenderCount();

  engine_->SetSelectTool(oval);
  engine_->SetSelectTool(ink);
  grid_->viewport()->repaint();
  EXPECT_EQ(grid_->GetScrollPosition(), scrolled);
  EXPECT_EQ(grid_->SelectedCell(), 57);
  EXPECT_EQ(grid_->SampleRenderCount(), renders);

  auto* groups = pane_->findChild<QComboBox*>("BrushGroupBox");
  ASSERT_NE(groups, nullptr);
  QTest::keyClick(groups, Qt::Key_Down);
  ASSERT_EQ(engine_->GetSelectBrushGroupIndex(), 1);
  QTest::keyClick(groups, Qt::Key_Up);
  ASSERT_EQ(engine_->GetSelectBrushGroupIndex(), 0);
  EXPECT_EQ(grid_->SelectedCell(), 57);
  EXPECT_TRUE(in_sight(57));
}

}  // namespace
