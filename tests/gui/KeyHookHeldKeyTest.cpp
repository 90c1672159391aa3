// The key hook and keys whose life does not end at the canvas: a tool-shift
// key that comes up while a dialog pauses the hook or after another program
// took the keyboard, and keys typed into a pane's text box.

#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/CXEventCapture.h"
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

}  // namespace
