// The palette pane through the real engine: the chip grid's columns, extent,
// hits and tooltips, choosing palettes, registering a colour under a
// Japanese name (kept across a restart), deleting, and the wheel.

#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "AppEngine.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "panes/CHSVCircleWnd.h"
#include "panes/CNewPaletteColorDialog.h"
#include "panes/CPaletteFrame.h"
#include "panes/CPaletteWnd.h"
#include "panes/CRGBSliderWnd.h"
#include "widgets/CHoverBitmapButton.h"

namespace fs = std::filesystem;

namespace {

TskPixel32 Colour(int k, uint8_t alpha = 255) {
  return tskPixel32(static_cast<uint8_t>(37 * k), static_cast<uint8_t>(255 - 23 * k), static_cast<uint8_t>(90 + 11 * k), alpha);
}

CXPalette_Ptr PaletteOf(int n) {
  CXPalette_Ptr p = CreateCXPalette();
  for (int k = 0; k < n; ++k) p->AddColor(("色" + std::to_string(k)).c_str(), Colour(k));
  return p;
}

// A grid on its own, without a frame, so its viewport is w x h.
struct LoneGrid {
  LoneGrid(Canvex* engine, int w, int h, CXPalette_Ptr palette) : grid(engine, nullptr) {
    grid.setFrameShape(QFrame::NoFrame);
    grid.resize(w, h);
    grid.show();
    grid.SetPalette(std::move(palette));
  }
  CPaletteFrame grid;
};

std::vector<CNewPaletteColorDialog*> OpenDialogs() {
  std::vector<CNewPaletteColorDialog*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<CNewPaletteColorDialog*>(w); d && d->isVisible()) out.push_back(d);
  }
  return out;
}

// The cursor moving to a point of the widget.
void MoveMouse(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// Text as a Japanese input method hands it over.
void TypeByInputMethod(QWidget* w, const QString& text) {
  QInputMethodEvent ev;
  ev.setCommitString(text);
  QApplication::sendEvent(w, &ev);
}

class PalettePaneTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    // Every test starts from the preset palette alone, whatever list the
    // start directory was copied with.
    StopEngine();
    std::filesystem::remove(dir_.path() / "config" / "palette.xml");
    StartEngine();
    if (HasFatalFailure()) return;
    ShowPane();
  }
  void ShowPane() {
    pane_ = frame_->GetPaletteWnd();
    pane_->setFloating(true);
    pane_->show();
    pane_->resize(260, 240);
    ASSERT_EVENTUALLY(pane_->Grid()->viewport()->height() > 100);
    grid_ = pane_->Grid();
  }
  void Restart() {
    GuiFixture::Restart();
    ShowPane();
  }
  void WritePaletteList(const std::string& xml) {
    std::ofstream(dir_.path() / "config" / "palette.xml", std::ios::binary) << xml;
  }
  // Registers the foreground colour of now under a name, through the dialog.
  void Register(const QString& name) {
    QTest::mouseClick(pane_->ButtonStrip()->RegisterButton(), Qt::LeftButton);
    ASSERT_EVENTUALLY(OpenDialogs().size() == 1u);
    CNewPaletteColorDialog* d = OpenDialogs().front();
    EXPECT_EQ(d->NameEdit()->text(), QStringLiteral("noname"));
    d->NameEdit()->selectAll();
    TypeByInputMethod(d->NameEdit(), name);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    ASSERT_EVENTUALLY(OpenDialogs().empty());
  }
  QPoint ChipCentre(int k) const {
    const int c = grid_->Columns();
    return QPoint(CPaletteFrame::kCell * (k % c) + 11, CPaletteFrame::kCell * (k / c) + 11 - grid_->GetScrollPosition().y());
  }
  void ClickChip(int k) { QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, ChipCentre(k)); }

  CPaletteWnd* pane_ = nullptr;
  CPaletteFrame* grid_ = nullptr;
};

TEST_F(PalettePaneTest, GridColumnsAndExtent) {
  struct Case {
    int width, colours;
    int columns;
    QSize extent;
  };
  const Case cases[] = {
      {100, 8, 4, {88, 66}},   // three rows high although two are used
      {100, 0, 4, {88, 22}},   {100, 9, 4, {88, 66}},  {21, 3, 1, {22, 88}},
      {220, 10, 10, {220, 44}}, {110, 10, 5, {110, 66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.colours << " colours");
    LoneGrid g(engine_.get(), c.width, 300, PaletteOf(c.colours));
    EXPECT_EQ(g.grid.Columns(), c.columns);
    EXPECT_EQ(g.grid.GetTotalSize(), c.extent);
    EXPECT_EQ(g.grid.ChipCount(), c.colours);
    EXPECT_FALSE(g.grid.HasVerticalBar());
  }
}

TEST_F(PalettePaneTest, ClicksSelectAndSetTheForegroundColour) {
  CXPalette_Ptr palette = PaletteOf(8);
  LoneGrid g(engine_.get(), 100, 200, palette);
  struct Case {
    QPoint at;
    int index;  // -1: nothing selected, foreground colour unchanged
  };
  const Case cases[] = {
      {{5, 5}, 0}, {{30, 30}, 5}, {{95, 5}, -1},  // the 12-pixel margin right of four columns
      {{70, 10}, 3}, {{5, 50}, -1},               // below the last chip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    const TskPixel32 before = engine_->GetSelectFGColor();
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, c.at);
    EXPECT_EQ(palette->GetSelectColorIndex(), c.index);
    EXPECT_EQ(g.grid.SelectIndex(), c.index);
    EXPECT_EQ(engine_->GetSelectFGColor().value, (c.index >= 0 ? Colour(c.index) : before).value);
  }
  // Clicking the selected chip again brings its colour back.
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(70, 10));
  engine_->SetSelectFGColor(tskPixel32(1, 2, 3, 255));
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(70, 10));
  EXPECT_EQ(engine_->GetSelectFGColor().value, Colour(3).value);
}

// A palette of three rows in a grid two rows high, its content under 100
// pixels high: the wheel still brings the last row into view.
TEST_F(PalettePaneTest, WheelReachesTheLastRowOfAShortPalette) {
  constexpr int kCell = CPaletteFrame::kCell;
  CXPalette_Ptr palette = PaletteOf(30);
  LoneGrid g(engine_.get(), 12 * kCell, 2 * kCell, palette);
  ASSERT_TRUE(g.grid.HasVerticalBar());
  const int columns = g.grid.Columns();
  const int last_row = 29 / columns;
  ASSERT_GE(last_row, 2);
  const int range = g.grid.GetTotalSize().height() - g.grid.viewport()->height();
  ASSERT_LT(g.grid.GetTotalSize().height(), 100);
  for (int turn = 0; turn < 20 && g.grid.DoMouseWheel(-120, QPoint()); ++turn) {
  }
  EXPECT_EQ(g.grid.GetScrollPosition().y(), range);
  // The last chip lies within the window now, and a click there takes it.
  const QPoint last(kCell * (29 % columns) + 11, kCell * last_row + 11 - g.grid.GetScrollPosition().y());
  EXPECT_LT(last.y() + 10, g.grid.viewport()->height());
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, last);
  EXPECT_EQ(palette->GetSelectColorIndex(), 29);
}

TEST_F(PalettePaneTest, ScrolledGridHitsAndFramesTheChipUnderTheCursor) {
  CXPalette_Ptr palette = PaletteOf(40);
  LoneGrid g(engine_.get(), 100, 66, palette);
  ASSERT_TRUE(g.grid.HasVerticalBar());
  const int columns = g.grid.Columns();
  g.grid.ScrollToDevicePosition(QPoint(0, 22));
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(palette->GetSelectColorIndex(), columns);
  const QImage shot = g.grid.viewport()->grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(21, 21), qRgb(255, 0, 0));
  EXPECT_NE(shot.pixel(11, 11), qRgb(255, 0, 0));
  EXPECT_NE(shot.pixel(22 + 11, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(11, 11) | 0xFF000000u, g.grid.Chip(columns).pixel(10, 10) | 0xFF000000u);
}

TEST_F(PalettePaneTest, TooltipNamesTheColourUnderTheCursor) {
  CXPalette_Ptr palette = CreateCXPalette();
  palette->AddColor("若竹色", Colour(1));
  palette->AddColor("茜色", Colour(2));
  LoneGrid g(engine_.get(), 100, 100, palette);
  struct Case {
    QPoint at;
    QString name;
  };
  const Case cases[] = {{{5, 5}, "若竹色"}, {{30, 5}, "茜色"}, {{60, 5}, ""}, {{95, 5}, ""}, {{5, 40}, ""}};
  for (const Case& c : cases) {
    MoveMouse(g.grid.viewport(), c.at);
    EXPECT_EQ(g.grid.TooltipText(), c.name) << c.at.x() << "," << c.at.y();
    QHelpEvent help(QEvent::ToolTip, c.at, g.grid.viewport()->mapToGlobal(c.at));
    QApplication::sendEvent(g.grid.viewport(), &help);
    if (!c.name.isEmpty()) {
      EXPECT_EQ(QToolTip::text(), c.name);
    }
    QToolTip::hideText();
  }
}

TEST_F(PalettePaneTest, ChoosingAChipMovesTheColourWindows) {
  engine_->AddColorToPalette("朱色", tskPixel32(40, 80, 230, 255));
  engine_->AddColorToPalette("紺色", tskPixel32(90, 20, 10, 255));
  ASSERT_EQ(grid_->ChipCount(), 2);
  ClickChip(1);
  EXPECT_EQ(engine_->GetSelectFGColor().value, tskPixel32(90, 20, 10, 255).value);
  EXPECT_EQ(frame_->GetRGBSliderWnd()->Frame()->ShownColour().value, tskPixel32(90, 20, 10, 255).value);
  CHSVCircleFrame* hsv = frame_->GetHSVCircleWnd()->Frame();
  EXPECT_EQ(tskHSV2RGB(hsv->Hue(), hsv->Saturation(), hsv->Value()).value, tskPixel32(90, 20, 10, 255).value);
  // Deleting a colour before the selected one keeps its selection and
  // leaves the foreground colour alone.
  engine_->SetSelectFGColor(tskPixel32(7, 7, 7, 255));
  grid_->GetPalette()->DeleteColor(0);
  EXPECT_EQ(grid_->SelectIndex(), 0);
  EXPECT_EQ(grid_->ChipCount(), 1);
  EXPECT_EQ(engine_->GetSelectFGColor().value, tskPixel32(7, 7, 7, 255).value);
}

TEST_F(PalettePaneTest, RegisterATranslucentColourThenDeleteIt) {
  const TskPixel32 translucent = tskPixel32(200, 30, 60, 0x60);
  engine_->SetSelectFGColor(translucent);
  QTest::mouseClick(pane_->ButtonStrip()->RegisterButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(OpenDialogs().size() == 1u);
  EXPECT_FALSE(g_KeyHookEnabled);
  // The dialog keeps the colour of the moment it opened.
  engine_->SetSelectFGColor(tskPixel32(0, 0, 0, 255));
  CNewPaletteColorDialog* d = OpenDialogs().front();
  d->NameEdit()->selectAll();
  TypeByInputMethod(d->NameEdit(), QStringLiteral("薄桜"));
  QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(OpenDialogs().empty());
  EXPECT_TRUE(g_KeyHookEnabled);
  ASSERT_EQ(grid_->ChipCount(), 1);
  CXPaletteNode_Ptr node = grid_->GetPalette()->GetColorAtIndex(0);
  EXPECT_EQ(node->color.value, translucent.value);
  EXPECT_STREQ(node->name, "薄桜");
  // The chip shows the checkerboard through the colour.
  const QImage& chip = grid_->Chip(0);
  EXPECT_NE(chip.pixel(0, 0), chip.pixel(2, 0));

  // Delete with nothing selected does nothing; with the chip selected it goes.
  QTest::mouseClick(pane_->ButtonStrip()->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(grid_->ChipCount(), 1);
  ClickChip(0);
  EXPECT_EQ(grid_->SelectIndex(), 0);
  QTest::mouseClick(pane_->ButtonStrip()->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(grid_->ChipCount(), 0);
  EXPECT_EQ(grid_->SelectIndex(), -1);
  EXPECT_EQ(engine_->GetSelectPaletteSize(), 0);
  QTest::mouseClick(pane_->ButtonStrip()->DeleteButton(), Qt::LeftButton);  // an empty palette
  EXPECT_EQ(engine_->GetSelectPaletteSize(), 0);
}

TEST_F(PalettePaneTest, ShortcutsComeBackOnlyWhenTheLastNameDialogCloses) {
  QTest::mouseClick(pane_->ButtonStrip()->RegisterButton(), Qt::LeftButton);
  QTest::mouseClick(pane_->ButtonStrip()->RegisterButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(OpenDialogs().size() == 2u);
  EXPECT_FALSE(g_KeyHookEnabled);
  QTest::mouseClick(OpenDialogs().front()->CancelButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(OpenDialogs().size() == 1u);
  EXPECT_FALSE(g_KeyHookEnabled);  // the other one still takes typing
  QTest::mouseClick(OpenDialogs().front()->OkButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(OpenDialogs().empty());
  EXPECT_TRUE(g_KeyHookEnabled);
  // Cancel added nothing; OK added one colour, with the name as it stood.
  ASSERT_EQ(grid_->ChipCount(), 1);
  EXPECT_STREQ(grid_->GetPalette()->GetColorAtIndex(0)->name, "noname");
}

TEST_F(PalettePaneTest, AJapaneseColourNameSurvivesARestart) {
  const TskPixel32 sakura = tskPixel32(200, 180, 250, 255);
  engine_->SetSelectFGColor(sakura);
  ASSERT_NO_FATAL_FAILURE(Register(QStringLiteral("桜色")));
  ASSERT_EQ(grid_->ChipCount(), 1);
  ASSERT_NO_FATAL_FAILURE(Restart());
  // The list was written through the engine and read back at start.
  std::ifstream in(dir_.path() / "config" / "palette.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("桜色"), std::string::npos);
  EXPECT_EQ(pane_->PaletteList()->currentText(), QStringLiteral("プリセット"));
  ASSERT_EQ(grid_->ChipCount(), 1);
  CXPaletteNode_Ptr node = grid_->GetPalette()->GetColorAtIndex(0);
  EXPECT_STREQ(node->name, "桜色");
  EXPECT_EQ(node->color.value, sakura.value);
  EXPECT_EQ(engine_->GetSelectFGColor().value, sakura.value);
  MoveMouse(grid_->viewport(), ChipCentre(0));
  EXPECT_EQ(grid_->TooltipText(), QStringLiteral("桜色"));
  ClickChip(0);
  EXPECT_EQ(grid_->GetPalette()->GetSelectColorIndex(), 0);
}

std::string PaletteListXml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxpalette>\r\n  <palette name=\"長い\">\r\n";
  for (int k = 0; k < 200; ++k) {
    xml += "    <color name=\"c" + std::to_string(k) + "\" value=\"" +
           std::to_string(static_cast<int32_t>(Colour(k % 10).value)) + "\"/>\r\n";
  }
  xml += "  </palette>\r\n  <palette name=\"短い\">\r\n    <color name=\"a\" value=\"-1\"/>\r\n";
  xml += "    <color name=\"b\" value=\"-16777216\"/>\r\n  </palette>\r\n</cxpalette>\r\n";
  return xml;
}

TEST_F(PalettePaneTest, ChoosingPalettesShowsAndHidesTheScrollBar) {
  StopEngine();  // it writes its list when it ends
  WritePaletteList(PaletteListXml());
  StartEngine();
  ASSERT_NO_FATAL_FAILURE(ShowPane());
  QComboBox* list = pane_->PaletteList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("長い"));
  EXPECT_EQ(list->itemText(1), QStringLiteral("短い"));
  EXPECT_EQ(grid_->ChipCount(), 200);
  EXPECT_TRUE(grid_->HasVerticalBar());
  EXPECT_TRUE(grid_->verticalScrollBar()->isVisible());
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(grid_->ChipCount(), 2);
  EXPECT_FALSE(grid_->HasVerticalBar());
  EXPECT_FALSE(grid_->verticalScrollBar()->isVisible());
  EXPECT_EQ(engine_->GetSelectPaletteSize(), 2);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(grid_->ChipCount(), 200);
  EXPECT_TRUE(grid_->HasVerticalBar());
  // A wheel turn over the button strip scrolls the grid.
  QWidget* strip = pane_->ButtonStrip();
  const QPointF pos(60, 10);
  QWheelEvent wheel(pos, strip->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // As from the window system: unhandled, it travels up to the pane.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(strip, &wheel);
  EXPECT_GT(grid_->GetScrollPosition().y(), 0);
}

// A wheel turn over the closed palette list scrolls the chips, as over the
// button strip; it does not choose the next palette.
TEST_F(PalettePaneTest, WheelOverThePaletteListScrollsTheChips) {
  StopEngine();
  WritePaletteList(PaletteListXml());
  StartEngine();
  ASSERT_NO_FATAL_FAILURE(ShowPane());
  QComboBox* list = pane_->PaletteList();
  ASSERT_EQ(list->currentIndex(), 0);
  ASSERT_TRUE(grid_->HasVerticalBar());
  const QPointF pos(10, 10);
  QWheelEvent wheel(pos, list->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(list, &wheel);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(engine_->GetSelectPaletteSize(), 200);
  EXPECT_GT(grid_->GetScrollPosition().y(), 0);
}

// A palette chosen with the mouse leaves the keys to the shortcuts: "h"
// (mirror) pressed next does not jump to the palette named "hue", and the
// space bar (pan) does not open the list.
TEST_F(PalettePaneTest, KeysAfterChoosingAPaletteDoNotReachTheList) {
  StopEngine();
  WritePaletteList(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cxpalette>\r\n"
      "  <palette name=\"blue\">\r\n    <color name=\"b\" value=\"-16776961\"/>\r\n  </palette>\r\n"
      "  <palette name=\"hue\">\r\n  </palette>\r\n</cxpalette>\r\n");
  StartEngine();
  ASSERT_NO_FATAL_FAILURE(ShowPane());
  QComboBox* list = pane_->PaletteList();
  ASSERT_EQ(list->count(), 2);
  pane_->activateWindow();
  ASSERT_EVENTUALLY(pane_->isActiveWindow());
  // The list opened with a click, "blue" taken in it.
  QTest::mouseClick(list, Qt::LeftButton);
  QAbstractItemView* view = list->view();
  ASSERT_EVENTUALLY(view->isVisible());
  view->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_EVENTUALLY(!view->isVisible());
  ASSERT_EQ(engine_->GetSelectPaletteSize(), 1);

  QTest::keyClick(pane_->windowHandle(), Qt::Key_H);
  QTest::keyClick(pane_->windowHandle(), Qt::Key_Space);
  QCoreApplication::processEvents();
  EXPECT_EQ(engine_->GetSelectPaletteSize(), 1);
  EXPECT_EQ(list->currentText(), QStringLiteral("blue"));
  EXPECT_FALSE(view->isVisible());
  list->hidePopup();
}

TEST_F(PalettePaneTest, ScreenshotOfThePane) {
  for (int k = 0; k < 14; ++k) engine_->AddColorToPalette(("色" + std::to_string(k)).c_str(), Colour(k, k % 5 == 4 ? 0x70 : 255));
  ClickChip(6);
  EXPECT_TRUE(SaveScreenshot(pane_->grab().toImage(), "CPaletteWnd"));
}

}  // namespace
