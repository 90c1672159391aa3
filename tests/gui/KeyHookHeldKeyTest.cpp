// The key hook and keys whose life does not end at the canvas: a tool-shift
// key that comes up while a dialog pauses the hook or after another program
// took the keyboard or as another symbol than it went down, keys typed
// into a pane's text box, and keys going to a dialog or a menu.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/CXEventCapture.h"
#include "canvex/CXKeyMap.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/CNavigatorWnd.h"

namespace {

using KeyHookHeldKeyTest = GuiFixture;

uint32_t g_now_ms = 0;
uint32_t TestTick() { return g_now_ms; }

void SendSpace(QWindow* window, QEvent::Type type) {
  QKeyEvent ev(type, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(window, &ev);
}

// Space held past the tool-shift time pans only while held: however it comes
// up, the brush is back afterwards (it stayed on the pan tool, and the next
// stroke panned instead of painting).
TEST_F(KeyHookHeldKeyTest, AHeldToolShiftEndsWhereverItsKeyComesUp) {
  ICXTool* ink = SelectInkstroke();
  ICXTool* pan = engine_->GetCXToolFromName("Glidepan");
  if (ink == nullptr || pan == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  engine_->SetTickSource(&TestTick);
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QWindow* window = frame_->windowHandle();
  const uint32_t shift_ms = engine_->GetCXConfig()->toolshift_time;

  struct Way {
    const char* name;
    std::function<void()> up;
  };
  const Way ways[] = {
      {"released while a dialog that takes text is up",
       [&] {
         KeyHookPause pause;
         SendSpace(window, QEvent::KeyRelease);
         ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
       }},
      {"released in another program",
       [&] {
         QEvent deactivate(QEvent::ApplicationDeactivate);
         QApplication::sendEvent(qApp, &deactivate);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    engine_->SetSelectTool(ink);
    g_now_ms = 5000;
    SendSpace(window, QEvent::KeyPress);
    ASSERT_EQ(engine_->GetSelectTool(), pan);
    g_now_ms = 5000 + shift_ms + 100;
    way.up();
    EXPECT_EQ(engine_->GetSelectTool(), ink);
  }
  qApp->removeEventFilter(&hook);
  engine_->SetTickSource(nullptr);
}

// A key comes up as the key that went down: "1" held as a tool shift, with
// Shift pressed meanwhile, comes up as "!" (the same key of the keyboard),
// and that ends the shift. It stayed on, and the engine never got the key's
// release.
TEST_F(KeyHookHeldKeyTest, AKeyComesUpAsTheKeyThatWentDownWhateverShiftMadeOfIt) {
  ICXTool* ink = SelectInkstroke();
  ICXTool* pan = engine_->GetCXToolFromName("Glidepan");
  if (ink == nullptr || pan == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  ASSERT_TRUE(engine_->GetKeyMap()->AddToolShift('1', "Glidepan"));
  engine_->SetTickSource(&TestTick);
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QWindow* window = frame_->windowHandle();
  // X11's scan codes of the keys 1 and Shift.
  constexpr quint32 kScanOne = 10, kScanShift = 50;
  auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods, quint32 scan, const QString& text) {
    QKeyEvent ev(type, key, mods, scan, 0, 0, text);
    QApplication::sendEvent(window, &ev);
  };
  g_now_ms = 1000;
  send(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, kScanOne, "1");
  ASSERT_EQ(engine_->GetSelectTool(), pan);
  send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, kScanShift, QString());
  g_now_ms += engine_->GetCXConfig()->toolshift_time + 100;
  send(QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, kScanOne, "!");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  EXPECT_EQ(engine_->GetSelectTool(), ink);
  send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, kScanShift, QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  qApp->removeEventFilter(&hook);
  engine_->SetTickSource(nullptr);
}

// A key typed into a pane's number box is text: "h" there does not mirror
// the canvas. Back on the canvas the same key is the shortcut again.
TEST_F(KeyHookHeldKeyTest, KeysTypedIntoATextBoxAreNotShortcuts) {
  ChildFrame* child = NewWhiteDocument(40, 30);
  ASSERT_NE(child, nullptr);
  const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  const std::string capture = dir_.File("keys.cap");
  ASSERT_TRUE(engine_->StartEventCapture(capture.c_str()));
  QWindow* window = frame_->windowHandle();

  auto* zoom_box = frame_->GetNavigatorWnd()->ZoomCtrl()->findChild<QLineEdit*>();
  ASSERT_NE(zoom_box, nullptr);
  zoom_box->setFocus();
  ASSERT_EQ(window->focusObject(), zoom_box);
  QTest::keyClick(window, Qt::Key_H);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  int key_records = 0;
  engine_->EndEventCapture();
  for (const auto& e : ReadCapture(capture)) key_records += e.id == CX_CAPTURE_KEY_DOWN || e.id == CX_CAPTURE_KEY_UP;
  EXPECT_EQ(key_records, 0);
  EXPECT_FALSE(file->IsSidewend());

  child->GetView()->setFocus();
  QTest::keyClick(window, Qt::Key_H);
  EXPECT_EVENTUALLY(file->IsSidewend());
  qApp->removeEventFilter(&hook);
}

// A key pressed while an alert, a dialog that leaves the hook on or a menu is
// up is that window's: H did not mirror the canvas behind it, and Space
// dismissing an alert left the pan tool selected. The canvas's keys work
// again once the window is gone.
TEST_F(KeyHookHeldKeyTest, KeysGoingToADialogOrAMenuAreNotTheCanvas) {
  ChildFrame* child = NewWhiteDocument(40, 30);
  ASSERT_NE(child, nullptr);
  ICXTool* ink = SelectInkstroke();
  if (ink == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  auto click = [&](QWindow* window, Qt::Key key, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent ev(type, key, Qt::NoModifier, text);
      QApplication::sendEvent(window, &ev);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  };

  QMessageBox alert(QMessageBox::Warning, QString(), QStringLiteral("読み込めません"), QMessageBox::Ok, frame_.get());
  QDialog dialog(frame_.get());  // modeless, as the toolbar customisation
  QMenu menu(frame_.get());
  menu.addAction(QStringLiteral("塗りつぶし"));
  struct Up {
    const char* name;
    QWidget* window;
    std::function<void()> show;
  };
  const Up ups[] = {
      {"an alert", &alert, [&] { alert.open(); }},
      {"a modeless dialog", &dialog, [&] { dialog.show(); }},
      {"a menu", &menu, [&] { menu.popup(QPoint(10, 10)); }},
  };
  for (const Up& up : ups) {
    SCOPED_TRACE(up.name);
    up.show();
    ASSERT_EVENTUALLY(up.window->windowHandle() != nullptr && up.window->isVisible());
    click(up.window->windowHandle(), Qt::Key_H, "h");
    click(up.window->windowHandle(), Qt::Key_Space, " ");
    up.window->hide();
    EXPECT_FALSE(file->IsSidewend());
    EXPECT_EQ(engine_->GetSelectTool(), ink);
  }

  child->GetView()->setFocus();
  click(frame_->windowHandle(), Qt::Key_H, "h");
  EXPECT_EVENTUALLY(file->IsSidewend());
  qApp->removeEventFilter(&hook);
}

// A key whose press the engine did not get is not the engine's when it
// comes up: Enter ending a layer name's edit, or pressing OK in the fill
// dialog, gives the focus back before the key comes up, and its release
// reached the elliptical selection as Enter, which added the ellipse being
// drawn. Enter on the canvas still adds it.
TEST_F(KeyHookHeldKeyTest, AKeyPressedElsewhereComesUpThereOnly) {
  ChildFrame* child = NewWhiteDocument(40, 30);
  ASSERT_NE(child, nullptr);
  ICXTool* oval = engine_->GetCXToolFromName("Ovalpick");
  if (oval == nullptr) GTEST_SKIP() << "the tool plug-ins are not built";
  engine_->SetSelectTool(oval);
  const std::shared_ptr<ImgFile> file = child->GetDocument()->GetImgFile();
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QWindow* window = frame_->windowHandle();
  auto* zoom_box = frame_->GetNavigatorWnd()->ZoomCtrl()->findChild<QLineEdit*>();
  ASSERT_NE(zoom_box, nullptr);
  auto draw_rectangle = [&] {
    const cv::Point2d corners[2] = {{5, 5}, {25, 20}};
    cv::Point2d w[2];
    file->ConvertPosImgToWnd(corners, w, 2);
    _CX_INPUT_DATA a{w[0].x, w[0].y, 1.0, 0, 0, 0}, b{w[1].x, w[1].y, 1.0, 0, 0, 0};
    engine_->OnMouseLButtonDown(1, &a);
    engine_->OnMouseMove(1, &b);
    engine_->OnMouseLButtonUp(0, &b);
  };
  auto send_return = [&](QEvent::Type type) {
    QKeyEvent ev(type, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(window, &ev);
  };

  struct Way {
    const char* name;
    std::function<void()> press;
  };
  const Way ways[] = {
      {"into a text box that then gives the focus back",
       [&] {
         zoom_box->setFocus();
         ASSERT_EQ(window->focusObject(), zoom_box);
         send_return(QEvent::KeyPress);
         child->GetView()->setFocus();
       }},
      {"into a dialog that then closes",
       [&] {
         KeyHookPause dialog_up;
         send_return(QEvent::KeyPress);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    draw_rectangle();
    const uint64_t entries = file->GetUndoHandleSize();
    way.press();
    send_return(QEvent::KeyRelease);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
    EXPECT_EQ(file->GetUndoHandleSize(), entries);

    child->GetView()->setFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EVENTUALLY(file->GetUndoHandleSize() == entries + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  }
  qApp->removeEventFilter(&hook);
}

}  // namespace
