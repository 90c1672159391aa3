// The fill and image-size dialogs of the commands started without values:
// from the Image menu and from a key, driven as modal dialogs.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "CommandDialogs.h"
#include "FillDialog.h"
#include "GuiFixture.h"
#include "ImageSizeDialog.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

// Runs `act` once on the next modal window other than `except` that shows,
// and closes that window if `act` left it open (a failed check). The poll
// belongs to `owner` and ends with it if no window ever shows.
void OnNextModal(QObject* owner, std::function<void(QWidget*)> act, QWidget* except = nullptr) {
  auto* poll = new QTimer(owner);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act, except] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w == except || !w->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QPointer<QWidget> guard(w);
    act(w);
    if (guard && guard->isVisible()) guard->close();
  });
  poll->start(10);
}

class CommandDialogTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    InstallCommandDialogHook(frame_.get());
    // A modal window that a failed check left open would hold the test for
    // ever: one still up after two ticks is closed and the test fails.
    QObject::connect(&watchdog_, &QTimer::timeout, &watchdog_, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (w != nullptr && w == last_modal_) {
        ADD_FAILURE() << "a modal window was left open: " << w->windowTitle().toStdString();
        w->close();
      }
      last_modal_ = w;
    });
    watchdog_.start(2000);
  }
  void TearDown() override {
    RemoveCommandDialogHook();
    file_.reset();
    GuiFixture::TearDown();
  }
  void OpenDocument(int width, int height) {
    ChildFrame* child = NewWhiteDocument(width, height);
    ASSERT_NE(child, nullptr);
    file_ = child->GetDocument()->GetImgFile();
    file_->SetNumOfHistory(10);
  }
  QAction* MenuItem(const QString& text) const {
    for (QAction* top : frame_->menuBar()->actions()) {
      if (!top->menu()) continue;
      for (QAction* a : top->menu()->actions()) {
        if (a->text() == text) return a;
      }
    }
    return nullptr;
  }
  // Waits until the started command has ended (its dialog closed).
  bool CommandEnded() {
    return QTest::qWaitFor([&] { return engine_->GetRunningCommand() == nullptr; }, 5000);
  }

  std::shared_ptr<ImgFile> file_;
  QObject polls_;  // the pending modal-window polls
  QTimer watchdog_;
  QPointer<QWidget> last_modal_;
};

TEST_F(CommandDialogTest, ImageSizeFromTheMenuResizesAsOneEntry) {
  OpenDocument(200, 100);
  const auto undo_before = file_->GetUndoHandleSize();
  bool shown = false;
  OnNextModal(&polls_, [&](QWidget* w) {
    auto* dlg = qobject_cast<ImageSizeDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), "画像解像度変更");
    EXPECT_EQ(dlg->WidthEdit()->text(), "200");
    EXPECT_EQ(dlg->HeightEdit()->text(), "100");
    EXPECT_TRUE(dlg->KeepAspectBox()->isChecked());
    EXPECT_EQ(dlg->KeepAspectBox()->text(), "縦横比を固定");
    const QStringList methods{"ニアレストネイバー", "バイリニア", "ピクセル領域による補間", "バイキュービック"};
    ASSERT_EQ(dlg->InterpolationBox()->count(), methods.size());
    for (int i = 0; i < methods.size(); ++i) EXPECT_EQ(dlg->InterpolationBox()->itemText(i), methods[i]);
    EXPECT_EQ(dlg->InterpolationBox()->currentIndex(), 3);
    EXPECT_EQ(dlg->OkButton()->text(), "OK");
    EXPECT_EQ(dlg->CancelButton()->text(), "キャンセル");

    // With the aspect kept, each side follows the other from the starting 200 x 100.
    dlg->WidthEdit()->setText("50");
    EXPECT_EQ(dlg->HeightEdit()->text(), "25");
    dlg->HeightEdit()->setText("40");
    EXPECT_EQ(dlg->WidthEdit()->text(), "80");

    // A size below 1 is refused with a message; the dialog stays open.
    dlg->HeightEdit()->setText("0");
    QString refusal;
    OnNextModal(&polls_, [&](QWidget* box) {
      auto* mb = qobject_cast<QMessageBox*>(box);
      if (mb) refusal = mb->text();
      box->close();
    }, dlg);
    dlg->OkButton()->click();
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(dlg->LastError(), refusal);
    EXPECT_TRUE(dlg->isVisible());

    dlg->KeepAspectBox()->setChecked(false);
    dlg->WidthEdit()->setText("80");
    dlg->HeightEdit()->setText("30");
    EXPECT_EQ(dlg->WidthEdit()->text(), "80");
    dlg->InterpolationBox()->setCurrentIndex(0);
    dlg->OkButton()->click();
  });
  QAction* item = MenuItem("画像解像度変更");
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(CommandEnded());
  EXPECT_TRUE(shown);
  EXPECT_EQ(file_->GetImgSize(), cv::Size(80, 30));
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
}

TEST_F(CommandDialogTest, CancelledImageSizeChangesNothing) {
  OpenDocument(64, 48);
  const auto undo_before = file_->GetUndoHandleSize();
  bool shown = false;
  OnNextModal(&polls_, [&](QWidget* w) {
    auto* dlg = qobject_cast<ImageSizeDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = true;
    dlg->WidthEdit()->setText("10");
    dlg->CancelButton()->click();
  });
  MenuItem("画像解像度変更")->trigger();
  ASSERT_TRUE(CommandEnded());
  EXPECT_TRUE(shown);
  EXPECT_EQ(file_->GetImgSize(), cv::Size(64, 48));
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
}

TEST_F(CommandDialogTest, FillFromAKeyUsesTheForegroundColourAndTheChosenOpacity) {
  OpenDocument(40, 30);
  engine_->SetSelectFGColor(TskPixel32{0xFFFF0000u});  // red
  engine_->GetKeyMap()->AddShortCut('f', "Floodtint");
  const auto undo_before = file_->GetUndoHandleSize();
  bool shown = false;
  OnNextModal(&polls_, [&](QWidget* w) {
    auto* dlg = qobject_cast<FillDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), "塗りつぶし");
    ASSERT_EQ(dlg->ColourSourceBox()->count(), 2);
    EXPECT_EQ(dlg->ColourSourceBox()->itemText(0), "現在の選択色");
    EXPECT_EQ(dlg->ColourSourceBox()->itemText(1), "色選択");
    EXPECT_EQ(dlg->ColourSourceBox()->currentIndex(), 0);
    EXPECT_EQ(dlg->OpacityBox()->value(), 100);
    EXPECT_EQ(dlg->OpacityBox()->minimum(), 0);
    EXPECT_EQ(dlg->OpacityBox()->maximum(), 100);
    // Typing past 100 or a letter is refused: the last accepted text stays.
    QLineEdit* edit = dlg->OpacityBox()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "101");
    EXPECT_EQ(edit->text(), "10");
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(edit->text(), "10");
    edit->selectAll();
    QTest::keyClicks(edit, "50");
    dlg->OkButton()->click();
  });
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_F);
  qApp->removeEventFilter(&hook);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 5000));
  ASSERT_TRUE(CommandEnded());
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  // Red at alpha 127 over white, everywhere (no selection).
  for (const cv::Point p : {cv::Point(0, 0), cv::Point(20, 15), cv::Point(39, 29)}) {
    TskPixel32 c{};
    ASSERT_TRUE(QTest::qWaitFor([&] {
      file_->GetDrawImgPixel(p.x, p.y, &c);
      return c.g != 255;
    }, 5000)) << p;
    EXPECT_NEAR(c.r, 255, 1) << p;
    EXPECT_NEAR(c.g, 128, 1) << p;
    EXPECT_NEAR(c.b, 128, 1) << p;
  }
}

}  // namespace

namespace {

TEST_F(CommandDialogTest, FillDialogTakesAnEmptyOpacityAsZeroAndRereadsTheForegroundColour) {
  engine_->SetSelectFGColor(TskPixel32{0xFF112233u});
  FloodtintParams params;
  params.colour.value = 0xFF445566u;
  FillDialog dlg(engine_.get(), &params, frame_.get());
  QLineEdit* edit = dlg.OpacityBox()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "");
  dlg.accept();
  EXPECT_EQ(params.opacity, 0);
  EXPECT_EQ(params.colour.value, 0xFF112233u);
  // Choosing the current colour again reads the foreground colour as it is now.
  engine_->SetSelectFGColor(TskPixel32{0xFF778899u});
  dlg.ColourSourceBox()->setCurrentIndex(1);
  dlg.ColourSourceBox()->setCurrentIndex(0);
  dlg.accept();
  EXPECT_EQ(params.colour.value, 0xFF778899u);
}

// "色選択" opens a colour dialog each time it is picked and the fill takes the
// colour picked there. Cancelled before any colour was picked, the source goes
// back to the current colour; cancelled later, the colour picked stays.
TEST_F(CommandDialogTest, ColourChoiceAsksForTheFillColour) {
  engine_->SetSelectFGColor(TskPixel32{0xFF112233u});
  struct Pick {
    QColor colour;  // invalid: the colour dialog is cancelled
    int source;     // the source shown afterwards
    uint32_t fill;  // the colour the fill then gets
  };
  const std::vector<std::vector<Pick>> runs = {
      {{QColor(200, 40, 10), 1, 0xFFC8280Au}, {QColor(), 1, 0xFFC8280Au}, {QColor(0, 128, 255), 1, 0xFF0080FFu}},
      {{QColor(), 0, 0xFF112233u}},
  };
  for (const std::vector<Pick>& run : runs) {
    FloodtintParams params;
    FillDialog dlg(engine_.get(), &params, frame_.get());
    QComboBox* source = dlg.ColourSourceBox();
    for (const Pick& p : run) {
      SCOPED_TRACE(p.colour.isValid() ? p.colour.name().toStdString() : "cancelled");
      bool asked = false;
      OnNextModal(&polls_, [&](QWidget* w) {
        auto* colours = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(colours, nullptr);
        asked = true;
        if (p.colour.isValid()) {
          colours->setCurrentColor(p.colour);
          colours->accept();
        } else {
          colours->reject();
        }
      });
      // As the combo box does when the user picks the item, also the one shown.
      source->setCurrentIndex(1);
      emit source->activated(1);
      EXPECT_TRUE(asked);
      EXPECT_EQ(source->currentIndex(), p.source);
      dlg.accept();
      EXPECT_EQ(params.colour.value, p.fill);
    }
  }
}

TEST_F(CommandDialogTest, ImageSizeDialogReadsLeadingNumbersAndRefusesAbsurdSizes) {
  struct Case {
    const char* width;
    const char* height;
    bool refused;
  };
  const Case cases[] = {
      {"12abc", " 7", false}, {"30000", "1", false}, {"30001", "10", true},
      {"99999999999999999999", "10", true}, {"-5", "10", true}, {"abc", "10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    DpisetParams params{200, 100, 0};
    ImageSizeDialog dlg(&params, frame_.get());
    dlg.KeepAspectBox()->setChecked(false);
    dlg.WidthEdit()->setText(c.width);
    dlg.HeightEdit()->setText(c.height);
    bool box = false;
    if (c.refused) OnNextModal(&polls_, [&](QWidget* w) { box = qobject_cast<QMessageBox*>(w) != nullptr; });
    dlg.accept();
    EXPECT_EQ(box, c.refused);
    EXPECT_EQ(dlg.result() == QDialog::Accepted, !c.refused);
    if (c.refused) {
      EXPECT_EQ(params.width, 200);
      EXPECT_FALSE(dlg.LastError().isEmpty());
    } else {
      EXPECT_EQ(params.width, std::atoi(c.width));
      EXPECT_EQ(params.height, std::atoi(c.height));
      EXPECT_EQ(params.interpolation, 2);  // bicubic, the starting choice
    }
  }
}

}  // namespace
