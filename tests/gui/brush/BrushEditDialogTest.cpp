// The brush edit dialog opened from a cell's menu: every change applies to
// the brush at once (the pane, both previews and the next stroke follow), OK
// keeps it, Cancel puts back every parameter, texture included, also with
// two dialogs open.

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "BrushGuiFixture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "dialogs/CBrushBaseParamTabDialog.h"
#include "dialogs/CBrushTextureParamTabDialog.h"
#include "dialogs/CCXEMBrushEditDialog.h"
#include "panes/CBrushPreviewFrame.h"
#include "platform/Alert.h"

namespace {

using Param = CBrushBaseParamTabDialog::Param;


// Everything the dialog edits.
struct BrushState {
  int org_radius, radius, hardness, min_radius, min_alpha, interval;
  CX_BRUSH_CTRL_ID radius_ctrl, alpha_ctrl;
  bool textured;
  std::string texture;
  bool operator==(const BrushState&) const = default;
};
BrushState StateOf(const CXEMBrush& b) {
  return {b.GetOrgRadius(),    b.GetRadius(),       b.GetHardness(),    b.GetMinRadius(),
          b.GetMinAlpha(),     b.GetInterval(),     b.GetRadiusCtrlID(), b.GetAlphaCtrlID(),
          b.IsValidTexture(),  b.IsValidTexture() ? b.GetTexturePath() : std::string()};
}
void PrintTo(const BrushState& s, std::ostream* os) {
  *os << "radius " << s.org_radius << "/" << s.radius << " hardness " << s.hardness << " min " << s.min_radius
      << "/" << s.min_alpha << " interval " << s.interval << " ctrl " << s.radius_ctrl << "/" << s.alpha_ctrl
      << " texture " << s.textured << " " << s.texture;
}

class BrushEditDialogTest : public BrushGuiTest {
 protected:
  // Opens the dialog on a cell's brush through its menu.
  CCXEMBrushEditDialog* OpenEditor(int cell) {
    const auto before = frame_->findChildren<CCXEMBrushEditDialog*>();
    ChooseFromCellMenu(cell, QStringLiteral("ブラシ編集"));
    for (CCXEMBrushEditDialog* d : frame_->findChildren<CCXEMBrushEditDialog*>())
      if (!before.contains(d)) return d;
    return nullptr;
  }
  // The dialog's button with the text.
  static QPushButton* Button(CCXEMBrushEditDialog* dlg, const QString& text) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
};

TEST_F(BrushEditDialogTest, RadiusDragAppliesAtOnceAndOkKeepsIt) {
  const int cell = IndexOf(engine_->GetSelectBrush());
  auto brush = std::dynamic_pointer_cast<CXEMBrush>(engine_->GetSelectBrush());
  ASSERT_NE(brush, nullptr);
  CCXEMBrushEditDialog* dlg = OpenEditor(cell);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EVENTUALLY(dlg->isVisible());
  EXPECT_EQ(dlg->Brush(), brush);
  ASSERT_EQ(dlg->Tabs()->count(), 2);
  EXPECT_EQ(dlg->Tabs()->tabText(0), "基本");
  EXPECT_EQ(dlg->Tabs()->tabText(1), "テクスチャ");
  ASSERT_NE(Button(dlg, QStringLiteral("キャンセル")), nullptr);
  CBrushBaseParamTabDialog* base = dlg->BaseTab();
  QSlider* radius = base->Slider(CBrushBaseParamTabDialog::kRadius);
  EXPECT_EQ(radius->value(), 4);
  EXPECT_EQ(radius->maximum(), 1250);
  EXPECT_EQ(base->RadiusCtrlBox()->itemText(1), "筆圧");

  // Dragging the thumb: the number, the brush and the previews follow each move.
  const int pane_inked = InkedPixels(pane_->Preview()->Picture());
  const int dialog_inked = InkedPixels(dlg->Preview()->Picture());
  const QPoint grab = SliderHandleCentre(radius);
  QTest::mousePress(radius, Qt::LeftButton, {}, grab);
  QTest::mouseMove(radius, grab + QPoint(3, 0));
  ASSERT_EVENTUALLY(radius->value() > 4);
  EXPECT_EQ(brush->GetOrgRadius(), radius->value());
  EXPECT_EQ(brush->GetRadius(), radius->value());
  EXPECT_EQ(base->NumberBox(CBrushBaseParamTabDialog::kRadius)->text(), QString::number(radius->value()));
  QTest::mouseRelease(radius, Qt::LeftButton, {}, grab + QPoint(3, 0));
  EXPECT_GT(InkedPixels(pane_->Preview()->Picture()), pane_inked);
  EXPECT_GT(InkedPixels(dlg->Preview()->Picture()), dialog_inked);

  // To an exact radius with the keys; the pane's cell renders again.
  QTest::keyClick(radius, Qt::Key_Home);
  ScrollToCell(cell);
  const int renders = grid_->SampleRenderCount();
  QTest::keyClick(radius, Qt::Key_PageUp);
  ASSERT_EQ(brush->GetOrgRadius(), 11);
  grid_->viewport()->repaint();
  EXPECT_GT(grid_->SampleRenderCount(), renders);
  Shot(dlg, "brush_edit_dialog_base");
  dlg->Tabs()->setCurrentIndex(1);
  Shot(dlg, "brush_edit_dialog_texture");

  QPointer<CCXEMBrushEditDialog> alive(dlg);
  QTest::mouseClick(Button(dlg, QStringLiteral("OK")), Qt::LeftButton);
  ASSERT_EVENTUALLY(alive.isNull());  // the dialog deletes itself
  EXPECT_EQ(brush->GetOrgRadius(), 11);
  Stroke(150);
  ExpectWidthOfRadius(StrokeWidth(LayerAlpha(), 200, 150), 11);
}

TEST_F(BrushEditDialogTest, CancelPutsBackEveryParameter) {
  const std::string grain = dir_.File("brush_texture/grain.png");
  const std::string gone = dir_.File("elsewhere/paper.png");
  struct Case {
    bool had_texture;
    bool missing;  // the brush names a texture that did not load
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    // The missing texture's alerts are counted, not shown.
    int alerts = 0;
    struct HookBack {
      platform::AlertHook hook;
      ~HookBack() { platform::SetAlertHook(std::move(hook)); }
    } shown{platform::SetAlertHook([&](const std::string&) { ++alerts; })};
    auto brush = CreateCXEMBrush();
    brush->SetOrgRadius(9);
    brush->SetRadius(7);  // the popup's working radius
    brush->SetHardness(57);
    brush->SetMinRadius(29);
    brush->SetMinAlpha(13);
    brush->SetInterval(55);
    brush->SetRadiusCtrlID(static_cast<CX_BRUSH_CTRL_ID>(1));
    brush->SetAlphaCtrlID(static_cast<CX_BRUSH_CTRL_ID>(4));
    if (c.had_texture) {
      ASSERT_TRUE(brush->AddTexture(grain.c_str()));
    }
    if (c.missing) {
      ASSERT_FALSE(brush->AddTexture(gone.c_str()));
    }
    engine_->AddBrush(brush);
    const BrushState before = StateOf(*brush);
    CCXEMBrushEditDialog* dlg = OpenEditor(IndexOf(brush));
    ASSERT_NE(dlg, nullptr);
    ASSERT_EVENTUALLY(dlg->isVisible());
    CBrushBaseParamTabDialog* base = dlg->BaseTab();
    // Every slider to its end, both controls one down, the texture toggled.
    for (int p = 0; p < CBrushBaseParamTabDialog::kParamCount; ++p) {
      QSlider* s = base->Slider(static_cast<Param>(p));
      QTest::keyClick(s, s->value() == s->maximum() ? Qt::Key_Home : Qt::Key_End);
    }
    QTest::keyClick(base->RadiusCtrlBox(), Qt::Key_Down);
    QTest::keyClick(base->AlphaCtrlBox(), Qt::Key_Up);
    dlg->Tabs()->setCurrentIndex(1);
    CBrushTextureParamTabDialog* texture = dlg->TextureTab();
    ASSERT_EQ(texture->FileBox()->count(), 1);
    EXPECT_EQ(texture->UseBox()->isChecked(), c.had_texture);
    EXPECT_EQ(texture->FileBox()->currentIndex(), 0);
    QTest::mouseClick(texture->UseBox(), Qt::LeftButton, {}, QPoint(5, texture->UseBox()->height() / 2));
    EXPECT_EQ(brush->IsValidTexture(), !c.had_texture);
    EXPECT_EQ(texture->Picture().isNull(), c.had_texture);
    const BrushState changed = StateOf(*brush);
    EXPECT_NE(changed.org_radius, before.org_radius);
    EXPECT_NE(changed.hardness, before.hardness);
    EXPECT_NE(changed.min_radius, before.min_radius);
    EXPECT_NE(changed.min_alpha, before.min_alpha);
    EXPECT_NE(changed.interval, before.interval);
    EXPECT_NE(changed.radius_ctrl, before.radius_ctrl);
    EXPECT_NE(changed.alpha_ctrl, before.alpha_ctrl);

    QPointer<CCXEMBrushEditDialog> alive(dlg);
    QTest::mouseClick(Button(dlg, QStringLiteral("キャンセル")), Qt::LeftButton);
    ASSERT_EVENTUALLY(alive.isNull());
    EXPECT_EQ(StateOf(*brush), before) << "had texture " << c.had_texture;
    // Put back exactly: 57 % and 29 % were read as 56 % and 28 % and stored so.
    EXPECT_DOUBLE_EQ(brush->GetMinRadius() / 100.0, 0.29);
    EXPECT_DOUBLE_EQ(brush->GetHardnessFraction(), 0.57);
    // A texture that did not load is still the brush's after a Cancel.
    EXPECT_EQ(brush->HasTextureRef(), c.had_texture || c.missing);
    if (c.missing) {
      EXPECT_EQ(brush->GetTexturePath(), gone);
    }
    EXPECT_EQ(alerts, c.missing ? 2 : 0);  // at the start and when put back
  }
}

TEST_F(BrushEditDialogTest, TwoOpenDialogsEachPutBackWhatTheyFound) {
  auto other = CreateCXEMBrush();
  other->SetOrgRadius(20);
  engine_->AddBrush(other);
  auto mine = std::dynamic_pointer_cast<CXEMBrush>(engine_->GetSelectBrush());
  // Dialogs on two brushes open side by side.
  CCXEMBrushEditDialog* a = OpenEditor(IndexOf(mine));
  CCXEMBrushEditDialog* b = OpenEditor(IndexOf(other));
  ASSERT_TRUE(a && b);
  ASSERT_EVENTUALLY(a->isVisible() && b->isVisible());
  EXPECT_EQ(a->Brush(), mine);
  EXPECT_EQ(b->Brush(), other);
  QTest::keyClick(a->BaseTab()->Slider(CBrushBaseParamTabDialog::kInterval), Qt::Key_End);
  QTest::keyClick(b->BaseTab()->Slider(CBrushBaseParamTabDialog::kRadius), Qt::Key_Home);
  EXPECT_EQ(mine->GetInterval(), 800);
  EXPECT_EQ(other->GetOrgRadius(), 1);
  // A change made elsewhere shows in the open dialog and is put back too.
  mine->SetHardness(0);
  EXPECT_EQ(a->BaseTab()->Slider(CBrushBaseParamTabDialog::kHardness)->value(), 0);
  b->accept();
  EXPECT_EQ(other->GetOrgRadius(), 1);
  a->reject();
  EXPECT_EQ(mine->GetInterval(), 25);
  EXPECT_EQ(mine->GetHardness(), 100);
}

// Each dialog puts back what it found when it opened, so a second one on the
// same brush would start from the first one's edits and keep them after both
// were cancelled: choosing "ブラシ編集" again raises the open one instead.
TEST_F(BrushEditDialogTest, EditingABrushAgainRaisesItsOpenDialog) {
  auto mine = std::dynamic_pointer_cast<CXEMBrush>(engine_->GetSelectBrush());
  const int before = mine->GetOrgRadius();
  CCXEMBrushEditDialog* first = OpenEditor(IndexOf(mine));
  ASSERT_NE(first, nullptr);
  ASSERT_EVENTUALLY(first->isVisible());
  QTest::keyClick(first->BaseTab()->Slider(CBrushBaseParamTabDialog::kRadius), Qt::Key_End);
  ASSERT_NE(mine->GetOrgRadius(), before);
  frame_->activateWindow();
  ASSERT_EVENTUALLY(QApplication::activeWindow() == frame_.get());

  CCXEMBrushEditDialog* second = OpenEditor(IndexOf(mine));
  EXPECT_EQ(second, nullptr);
  EXPECT_EVENTUALLY(QApplication::activeWindow() == first);
  // Cancelling every dialog on the brush, in the order they opened, leaves
  // it as it was.
  QPointer<CCXEMBrushEditDialog> alive(first);
  first->reject();
  if (second) second->reject();
  ASSERT_EVENTUALLY(alive.isNull());
  EXPECT_EQ(mine->GetOrgRadius(), before);

  // Once closed, the brush's menu opens a new dialog again.
  CCXEMBrushEditDialog* again = OpenEditor(IndexOf(mine));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->BaseTab()->Slider(CBrushBaseParamTabDialog::kRadius)->value(), before);
  again->reject();
}

// A picture brush's picture fixes its nominal radius; the dialog's radius is
// the radius its dabs are stamped at, as the brush-size popup's is.
TEST_F(BrushEditDialogTest, PictureBrushRadiusSetsTheSizeOfItsDabs) {
  auto picture = CreateCXImgBrush();
  ASSERT_TRUE(picture->AdoptBrushPicture(cv::Mat(20, 20, CV_8UC1, cv::Scalar(255))));
  ASSERT_EQ(picture->GetOrgRadius(), 10);
  engine_->AddBrush(picture);
  engine_->SetSelectBrush(picture);
  CCXEMBrushEditDialog* dlg = OpenEditor(IndexOf(picture));
  ASSERT_NE(dlg, nullptr);
  ASSERT_EVENTUALLY(dlg->isVisible());
  QSlider* radius = dlg->BaseTab()->Slider(CBrushBaseParamTabDialog::kRadius);
  EXPECT_EQ(radius->value(), 10);
  QTest::keyClick(radius, Qt::Key_Home);
  EXPECT_EQ(picture->GetRadius(), 1);
  EXPECT_EQ(picture->GetOrgRadius(), 10);
  EXPECT_EQ(dlg->BaseTab()->NumberBox(CBrushBaseParamTabDialog::kRadius)->text(), "1");
  QPointer<CCXEMBrushEditDialog> alive(dlg);
  QTest::mouseClick(Button(dlg, QStringLiteral("OK")), Qt::LeftButton);
  ASSERT_EVENTUALLY(alive.isNull());
  Stroke(150);
  // A tenth of the 20-pixel picture, not the picture at its own size.
  const int width = StrokeWidth(LayerAlpha(), 200, 150);
  EXPECT_GE(width, 1);
  EXPECT_LE(width, 3);
}

// A second texture, listed after the fixture's grain.png.
class BrushEditTwoTexturesTest : public BrushEditDialogTest {
 protected:
  void SetUp() override {
    const std::filesystem::path textures = dir_.path() / "brush_texture";
    std::filesystem::create_directories(textures);
    ASSERT_TRUE(cv::imwrite((textures / "paper.png").string(), cv::Mat(256, 256, CV_8UC3, cv::Scalar::all(200))));
    BrushEditDialogTest::SetUp();
  }
};

// A texture the brush refuses when it is chosen is not kept as the brush's:
// the brush list would name it, and every start would refuse it again. The
// tab then shows the brush without one, but its list stays open: ticking the
// box again would only offer the refused file, so the painter picks another.
TEST_F(BrushEditTwoTexturesTest, RefusedTextureIsNotKeptAndAnotherCanBeChosen) {
  // The folder's first entry is now a picture of the wrong size.
  ASSERT_TRUE(cv::imwrite(dir_.File("brush_texture/grain.png"), cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(90))));
  int alerts = 0;
  struct HookBack {
    platform::AlertHook hook;
    ~HookBack() { platform::SetAlertHook(std::move(hook)); }
  } shown{platform::SetAlertHook([&](const std::string&) { ++alerts; })};
  auto brush = engine_->GetSelectBrush();
  ASSERT_NE(brush, nullptr);
  ASSERT_FALSE(brush->HasTextureRef());
  CCXEMBrushEditDialog* dlg = OpenEditor(IndexOf(brush));
  ASSERT_NE(dlg, nullptr);
  ASSERT_EVENTUALLY(dlg->isVisible());
  dlg->Tabs()->setCurrentIndex(1);
  CBrushTextureParamTabDialog* texture = dlg->TextureTab();
  ASSERT_EQ(texture->FileBox()->count(), 2);
  ASSERT_EQ(texture->FileBox()->currentIndex(), 0);
  QTest::mouseClick(texture->UseBox(), Qt::LeftButton, {}, QPoint(5, texture->UseBox()->height() / 2));
  EXPECT_EQ(alerts, 1);
  EXPECT_FALSE(brush->HasTextureRef());
  // The tab shows what the brush holds, as it would when opened again.
  EXPECT_FALSE(texture->UseBox()->isChecked());
  EXPECT_TRUE(texture->Picture().isNull());
  ASSERT_TRUE(texture->FileBox()->isEnabled());

  QTest::keyClick(texture->FileBox(), Qt::Key_Down);  // paper.png
  ASSERT_TRUE(brush->IsValidTexture());
  EXPECT_EQ(std::filesystem::path(brush->GetTexturePath()).filename().string(), "paper.png");
  EXPECT_TRUE(texture->UseBox()->isChecked());
  EXPECT_FALSE(texture->Picture().isNull());
  EXPECT_EQ(alerts, 1);
  QPointer<CCXEMBrushEditDialog> alive(dlg);
  QTest::mouseClick(Button(dlg, QStringLiteral("OK")), Qt::LeftButton);
  ASSERT_EVENTUALLY(alive.isNull());
  EXPECT_EQ(std::filesystem::path(brush->GetTexturePath()).filename().string(), "paper.png");
}

// Quitting with the dialog open keeps what it set: the changes were in the
// brush (and painted with) all along, and the brush list is written after
// the window closes. The quit closes every window left open, as a Cancel.
TEST_F(BrushEditDialogTest, QuittingWithTheDialogOpenKeepsItsChanges) {
  auto brush = std::dynamic_pointer_cast<CXEMBrush>(engine_->GetSelectBrush());
  ASSERT_NE(brush, nullptr);
  CCXEMBrushEditDialog* dlg = OpenEditor(IndexOf(brush));
  ASSERT_NE(dlg, nullptr);
  ASSERT_EVENTUALLY(dlg->isVisible());
  QTest::keyClick(dlg->BaseTab()->Slider(CBrushBaseParamTabDialog::kRadius), Qt::Key_End);
  ASSERT_EQ(brush->GetOrgRadius(), 1250);
  ASSERT_TRUE(frame_->close());
  QApplication::closeAllWindows();  // what the application's quit does next
  EXPECT_EQ(brush->GetOrgRadius(), 1250);
}

}  // namespace
