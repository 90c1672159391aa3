// What a new user meets first: the view redrawn at once after a wheel zoom
// or a mirror, a held tool-shift key, Japanese texts, files that open
// without becoming edits, and one question at quit for several documents
// that fits on the screen however many there are.

#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <opencv2/imgcodecs.hpp>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "NewFileDialog.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

constexpr TskPixel32 kBlack{0xFF000000u};

bool IsDark(QRgb p) { return qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64; }
bool IsLight(QRgb p) { return qRed(p) > 192 && qGreen(p) > 192 && qBlue(p) > 192; }

void Wheel(QWidget* w, QPoint at, int delta) {
  QWheelEvent ev(QPointF(at), w->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &ev);
}

class NewUserTest : public GuiFixture {
 protected:
  // A white 400 x 300 document with a black 20 x 20 block at (120, 90),
  // away from the middle of the view (mirroring moves it).
  void OpenBlockDocument() {
    child_ = NewWhiteDocument(400, 300);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    PaintBlock(file_, RECT{120, 90, 140, 110}, kBlack);
    ASSERT_TRUE(WaitForFrame(view_));
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }
  QRgb FramePixel(double x, double y) const { return view_->LastFrame().pixel(ImgToWnd(*file_, x, y)); }
  // The block's middle is dark in the frame and a point 20 pixels right of
  // it is light, in the document's current view state.
  bool FrameShowsTheBlock() {
    return WaitForFrame(view_) && IsDark(FramePixel(130, 100)) && IsLight(FramePixel(150, 100));
  }

  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};

TEST_F(NewUserTest, WheelZoomRedrawsAtOnceAboutThePointUnderTheCursor) {
  OpenBlockDocument();
  QWidget* vp = view_->viewport();
  const QPoint cursor = ImgToWnd(*file_, 40, 30);
  const QPoint block_before = ImgToWnd(*file_, 130, 100);
  struct Step {
    int delta, zoom;
  };
  for (const Step& s : {Step{120, 150}, Step{120, 200}, Step{-120, 150}, Step{0, 100}}) {
    SCOPED_TRACE(s.zoom);
    Wheel(vp, cursor, s.delta);
    EXPECT_EQ(file_->GetViewSize(), s.zoom);
    // The image point under the cursor stays there.
    const cv::Point2d at(cursor.x(), cursor.y());
    cv::Point2d img;
    file_->ConvertPosWndToImg(&at, &img);
    EXPECT_NEAR(img.x, 40, 0.01);
    EXPECT_NEAR(img.y, 30, 0.01);
    // The next frame shows the new zoom without any scroll.
    EXPECT_TRUE(FrameShowsTheBlock());
  }
  Wheel(vp, cursor, 120);
  ASSERT_TRUE(FrameShowsTheBlock());
  EXPECT_GT((ImgToWnd(*file_, 130, 100) - block_before).manhattanLength(), 20);
  // Where the block was, nothing of it is left.
  EXPECT_FALSE(IsDark(view_->LastFrame().pixel(block_before)));
}

TEST_F(NewUserTest, MirrorFromTheMenuRedrawsAtOnce) {
  OpenBlockDocument();
  const int id = engine_->GetCommandID("Sidewend");
  ASSERT_GE(id, 0);
  const QPoint block_before = ImgToWnd(*file_, 130, 100);
  frame_->OnCommand(id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return file_->IsSidewend(); }, 5000));
  ASSERT_GT((ImgToWnd(*file_, 130, 100) - block_before).manhattanLength(), 20);
  EXPECT_TRUE(FrameShowsTheBlock());
  // Where the block was, nothing of it is left.
  EXPECT_FALSE(IsDark(view_->LastFrame().pixel(block_before)));
  frame_->OnCommand(engine_->GetCommandID("Topwend"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return file_->IsTopwend(); }, 5000));
  EXPECT_TRUE(FrameShowsTheBlock());
}

// The tool-shift clock of the test: advanced by hand.
uint32_t g_now_ms = 0;
uint32_t TestTick() { return g_now_ms; }

// The key events of a window, as the platform delivers them.
void SendKey(QWindow* window, QEvent::Type type, bool marked_repeat) {
  QKeyEvent ev(type, Qt::Key_Space, Qt::NoModifier, " ", marked_repeat);
  QApplication::sendEvent(window, &ev);
}

// X11 repeats a held key as release/press pairs; Qt marks them as repeats
// on some servers and not (or only a few) on others. Holding space past the
// tool-shift time pans while held and gives the brush back on the real
// release; a tap leaves the pan tool selected.
TEST_F(NewUserTest, HeldSpaceShiftsTheToolOnlyWhileHeld) {
  ICXTool* ink = SelectInkstroke();
  ICXTool* pan = engine_->GetCXToolFromName("Glidepan");
  if (ink == nullptr || pan == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  engine_->SetTickSource(&TestTick);
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QWindow* window = frame_->windowHandle();
  const uint32_t shift_ms = engine_->GetCXConfig()->toolshift_time;
  ASSERT_GT(shift_ms, 100u);

  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
    engine_->SetSelectTool(ink);
    g_now_ms = 5000;
    SendKey(window, QEvent::KeyPress, false);
    EXPECT_EQ(engine_->GetSelectTool(), pan);
    // Repeats every 30 ms, as a keyboard's auto-repeat sends them.
    for (uint32_t held = 30; held <= shift_ms + 100; held += 30) {
      g_now_ms = 5000 + held;
      SendKey(window, QEvent::KeyRelease, marked);
      SendKey(window, QEvent::KeyPress, marked);
      ASSERT_EQ(engine_->GetSelectTool(), pan) << "after " << held << " ms";
    }
    SendKey(window, QEvent::KeyRelease, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine_->GetSelectTool() == ink; }, 5000));
  }

  // A tap selects the pan tool for good.
  QTest::keyClick(window, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  EXPECT_EQ(engine_->GetSelectTool(), pan);
  qApp->removeEventFilter(&hook);
  engine_->SetTickSource(nullptr);
}

TEST_F(NewUserTest, AnOpenedFileIsNotAnEditUntilItChanges) {
  const std::string path = dir_.File("photo.png");
  ASSERT_TRUE(cv::imwrite(path, cv::Mat(30, 40, CV_8UC3, cv::Scalar(10, 200, 30))));
  int asked = 0;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Discard);
  };
  ChildFrame* child = frame_->OpenDocumentFile(path);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->GetDocument()->IsModified());
  EXPECT_EQ(child->windowTitle(), "photo.png");
  EXPECT_TRUE(frame_->windowTitle().endsWith(" - photo.png")) << frame_->windowTitle().toStdString();
  child->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());

  // The same file, changed, asks; the title carries the mark.
  child = frame_->OpenDocumentFile(path);
  ASSERT_NE(child, nullptr);
  PaintBlock(child->GetDocument()->GetImgFile(), RECT{0, 0, 5, 5}, kBlack);
  ASSERT_TRUE(QTest::qWaitFor([&] { return child->GetDocument()->IsModified(); }, 5000));
  EXPECT_TRUE(frame_->windowTitle().endsWith(" - photo.png*")) << frame_->windowTitle().toStdString();
  child->close();
  EXPECT_EQ(asked, 1);
}

TEST_F(NewUserTest, QuitWithSeveralModifiedDocumentsAsksOnce) {
  ChildFrame* a = NewWhiteDocument(20, 20);
  ChildFrame* b = NewWhiteDocument(20, 20);
  ASSERT_TRUE(a && b);
  a->GetDocument()->SetPathName(dir_.File("a.png"));
  b->GetDocument()->SetPathName(dir_.File("b.png"));
  int per_document = 0;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++per_document;
    return int(QMessageBox::Cancel);
  };
  struct Case {
    int answer;
    bool closed;
    bool saved;
  };
  for (const Case& c : {Case{QMessageBox::Cancel, false, false}, Case{QMessageBox::SaveAll, true, true}}) {
    SCOPED_TRACE(c.answer);
    QStringList asked_for;
    frame_->m_AskSaveAll = [&](const QStringList& titles) {
      asked_for = titles;
      return c.answer;
    };
    frame_->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked_for, QStringList({"a.png", "b.png"}));
    EXPECT_EQ(frame_->MdiArea()->subWindowList().isEmpty(), c.closed);
    EXPECT_EQ(std::filesystem::exists(dir_.File("a.png")) && std::filesystem::exists(dir_.File("b.png")),
              c.saved);
  }
  EXPECT_EQ(per_document, 0);

  // Discard all closes everything without another question.
  frame_->show();
  ASSERT_TRUE(NewWhiteDocument(20, 20) && NewWhiteDocument(20, 20));
  frame_->m_AskSaveAll = [](const QStringList&) { return int(QMessageBox::NoToAll); };
  frame_->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  EXPECT_EQ(per_document, 0);
}

// The quit's question with a long list of modified documents: its buttons
// stay on the screen, and the names it leaves out are counted.
TEST_F(NewUserTest, TheQuestionForManyModifiedDocumentsKeepsItsButtonsOnTheScreen) {
  struct Case {
    int documents;
    int listed;
    QString rest;  // the line that counts the names left out
  };
  for (const Case& c : {Case{3, 3, ""}, Case{10, 10, ""}, Case{60, 10, "ほか 50 個"}}) {
    SCOPED_TRACE(c.documents);
    QStringList titles;
    for (int i = 0; i < c.documents; ++i) titles << QStringLiteral("絵%1.pvd").arg(i);
    QString text;
    int bottom = 0;
    int screen_bottom = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      text = box->text();
      bottom = box->frameGeometry().bottom();
      screen_bottom = box->screen()->availableGeometry().bottom();
      box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(frame_->m_AskSaveAll(titles), int(QMessageBox::Cancel));
    ASSERT_FALSE(text.isEmpty()) << "no question was shown";
    EXPECT_LE(bottom, screen_bottom) << "the buttons are below the screen's edge";
    QStringList expected = {QStringLiteral("次の %1 個のファイルが変更されています。保存しますか?").arg(c.documents), ""};
    expected << titles.mid(0, c.listed);
    if (!c.rest.isEmpty()) expected << c.rest;
    EXPECT_EQ(text.toStdString(), expected.join('\n').toStdString());
  }
}

// One modified document among unmodified ones: its question comes before
// any window closes, so Cancel leaves every document open, and a Discard
// is not asked again.
TEST_F(NewUserTest, QuitWithOneModifiedDocumentCancelledKeepsEveryWindowOpen) {
  ChildFrame* clean_a = NewWhiteDocument(20, 20);
  ChildFrame* modified = NewWhiteDocument(20, 20);
  ChildFrame* clean_b = NewWhiteDocument(20, 20);
  ASSERT_TRUE(clean_a && modified && clean_b);
  clean_a->GetDocument()->SetModifiedFlag(false);
  clean_b->GetDocument()->SetModifiedFlag(false);
  int asked = 0;
  int answer = QMessageBox::Cancel;
  frame_->m_AskSaveChanges = [&](const QString&) {
    ++asked;
    return answer;
  };
  frame_->m_AskSaveAll = [](const QStringList&) { return int(QMessageBox::Cancel); };
  frame_->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 3) << "Cancel closes nothing";
  EXPECT_TRUE(frame_->isVisible());

  asked = 0;
  answer = QMessageBox::Discard;
  frame_->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

TEST_F(NewUserTest, JapaneseChromeAndHonestToolbar) {
  // Qt's own buttons and dialogs speak Japanese.
  QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Save)->text(), "保存");
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");
  NewFileDialog dlg(engine_.get(), dir_.File("size_template.ini"));
  EXPECT_EQ(dlg.windowTitle(), "新規作成");

  // The status bar goes back to its idle text when a menu's hint is cleared.
  QStatusBar* bar = frame_->statusBar();
  EXPECT_EQ(bar->currentMessage(), "準備完了");
  QStatusTipEvent hint("ファイルを開きます");
  QApplication::sendEvent(frame_.get(), &hint);
  EXPECT_EQ(bar->currentMessage(), "ファイルを開きます");
  QStatusTipEvent cleared("");
  QApplication::sendEvent(frame_.get(), &cleared);
  EXPECT_EQ(bar->currentMessage(), "準備完了");

  // Only buttons whose commands do something.
  auto* tools = frame_->findChild<QToolBar*>("StandardToolBar");
  ASSERT_NE(tools, nullptr);
  QStringList texts;
  for (QAction* a : tools->actions()) {
    if (!a->isSeparator() && a->isVisible()) texts << a->text();
  }
  for (const char* gone : {"切り取り", "コピー", "貼り付け", "印刷"}) EXPECT_FALSE(texts.contains(gone)) << gone;
  EXPECT_TRUE(texts.contains("新規作成"));
  EXPECT_TRUE(texts.contains("上書き保存"));
}

}  // namespace
