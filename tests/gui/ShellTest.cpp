// The main window, its menus and the key hook.

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTest>

#include "AppEngine.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/CXEventCapture.h"
#include "canvex/Canvex.h"

namespace {

using ShellTest = GuiFixture;

TEST_F(ShellTest, TitleAndJapaneseMenus) {
  EXPECT_TRUE(frame_->windowTitle().startsWith("Pravelo (x64) (build "));
  QStringList titles;
  for (QAction* a : frame_->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"ファイル", "編集", "画像", "範囲選択", "表示", "ウィンドウ",
                                 "ツール", "ヘルプ"}));
}

TEST(KeyHookMapping, VirtualKeys) {
  struct Case {
    int qt;
    bool keypad;
    unsigned vk;
  };
  const Case cases[] = {
      {Qt::Key_A, false, 0x41},  {Qt::Key_Z, false, 0x5A},    {Qt::Key_5, false, 0x35},
      {Qt::Key_5, true, 0x65},   {Qt::Key_Plus, true, 0x6B},  {Qt::Key_F1, false, 0x70},
      {Qt::Key_F7, false, 0x76}, {Qt::Key_F11, false, 0x7A},  {Qt::Key_Space, false, 0x20},
      {Qt::Key_Control, false, 0x11}, {Qt::Key_BracketLeft, false, 0xDB},
      {Qt::Key_Exclam, false, '1'}, {Qt::Key_unknown, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QtKeyToVirtualKey(c.qt, c.keypad), c.vk) << c.qt;
  EXPECT_EQ(KeyModifierBits(Qt::ControlModifier | Qt::AltModifier), 5u);
}

TEST_F(ShellTest, KeysReachTheEngineOnceAndNotWhilePaused) {
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  const std::string capture = dir_.File("keys.cap");
  ASSERT_TRUE(engine_->StartEventCapture(capture.c_str()));
  QTest::keyClick(frame_->windowHandle(), Qt::Key_B, Qt::ShiftModifier);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_F7);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_F1);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_F11);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_5, Qt::KeypadModifier);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Plus, Qt::KeypadModifier);
  // The last release is handed on once no repeat follows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  {
    KeyHookPause pause;  // as a dialog that takes typed text does
    QTest::keyClick(frame_->windowHandle(), Qt::Key_C);
  }
  engine_->EndEventCapture();
  qApp->removeEventFilter(&hook);

  std::vector<CapturedEvent> downs, ups;
  for (const auto& e : ReadCapture(capture)) {
    if (e.id == CX_CAPTURE_KEY_DOWN) downs.push_back(e);
    if (e.id == CX_CAPTURE_KEY_UP) ups.push_back(e);
  }
  // Shift, B with Shift held, F7, F1, F11, keypad 5 and +; nothing while paused.
  ASSERT_EQ(downs.size(), 7u);
  ASSERT_EQ(ups.size(), 7u);
  EXPECT_EQ(downs[0].key, 0x10u);
  EXPECT_EQ(downs[1].key, unsigned('b'));
  EXPECT_EQ(downs[1].modifiers, 2u);
  // F7 keeps its own code: it does not read as the letter v.
  EXPECT_EQ(downs[2].key, 0x100u + 0x76u);
  // So do F1, F11 and the keypad keys: not the letters p, z, e and k.
  EXPECT_EQ(downs[3].key, 0x100u + 0x70u);
  EXPECT_EQ(downs[4].key, 0x100u + 0x7Au);
  EXPECT_EQ(downs[5].key, 0x100u + 0x65u);
  EXPECT_EQ(downs[6].key, 0x100u + 0x6Bu);
  EXPECT_EQ(ups[5].key, 0x100u + 0x65u);
}

// The Alt key alone is the engine's (the colour picker's tool shift): it
// reaches the engine and leaves the menu bar alone, so the keys after it go
// to the picture and not into the menus (Alt armed the menu bar, and the
// arrow after it opened the File menu).
TEST_F(ShellTest, TheAltKeyAloneLeavesTheMenuBarAlone) {
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  const std::string capture = dir_.File("alt.cap");
  ASSERT_TRUE(engine_->StartEventCapture(capture.c_str()));
  QWindow* window = frame_->windowHandle();
  QMenuBar* bar = frame_->menuBar();
  // Keys go to the window that has the keyboard, as the user's do.
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get(), 5000));
  // As the platform delivers a key: a press is first offered as a shortcut
  // to the focus widget, then it and the release go to the window. (QTest's
  // own key events drop the Alt bit of the Alt key.)
  auto key = [&](QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods) {
    if (type == QEvent::KeyPress) {
      QKeyEvent offer(QEvent::ShortcutOverride, k, mods);
      offer.ignore();
      QApplication::sendEvent(window->focusObject(), &offer);
      if (offer.isAccepted()) return;
    }
    QKeyEvent ev(type, k, mods);
    QApplication::sendEvent(window, &ev);
  };
  key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  EXPECT_EQ(bar->activeAction(), nullptr);
  key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  key(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.HasPendingRelease(); }, 5000));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  engine_->EndEventCapture();
  qApp->removeEventFilter(&hook);

  std::vector<unsigned> downs;
  for (const auto& e : ReadCapture(capture)) {
    if (e.id == CX_CAPTURE_KEY_DOWN) downs.push_back(e.key);
  }
  EXPECT_EQ(downs, std::vector<unsigned>({0x12u, 0x28u}));
}

TEST_F(ShellTest, UnknownCommandDoesNothing) {
  frame_->OnCommand(12345);
  EXPECT_EQ(engine_->GetRunningCommand(), nullptr);
}

}  // namespace
