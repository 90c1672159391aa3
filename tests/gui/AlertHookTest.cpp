// An alert raised on another thread while the GUI thread waits for that
// thread (as closing a view waits for its drawing job) must not deadlock:
// the box comes up afterwards on the GUI thread.

#include <chrono>
#include <future>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "GuiFixture.h"
#include "MainFrame.h"
#include "PlatformHooks.h"
#include "platform/Alert.h"

namespace {

class AlertHookTest : public GuiFixture {};

// The next modal box as it showed, closed again; empty text when none came
// within the wait.
struct ShownBox {
  QString text;
  QString details;
  QWidget* parent = nullptr;
};

ShownBox CloseNextBox(int wait_ms) {
  ShownBox shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      shown.text = box->property("text").toString();
      if (auto* message = qobject_cast<QMessageBox*>(box)) shown.details = message->detailedText();
      shown.parent = box->parentWidget();
      box->close();
    }
  });
  closer.start(20);
  (void)QTest::qWaitFor([&] { return !shown.text.isEmpty(); }, wait_ms);
  return shown;
}

TEST_F(AlertHookTest, AlertFromAnotherThreadDoesNotWaitForTheGuiThread) {
  InstallPlatformHooks(frame_.get());
  auto raised = std::async(std::launch::async, [] { platform::ShowAlert("描画スレッドからの警告"); });
  const bool returned = raised.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the other thread waited for the GUI thread";
  // The box shows once the GUI thread runs its events (this also frees a
  // thread that did wait, so the test ends either way).
  EXPECT_EQ(CloseNextBox(5000).text, QStringLiteral("描画スレッドからの警告"));
  raised.wait();
  RemovePlatformHooks();
}

// What the start raised before the window was there comes up in one box over
// the window once the event loop runs; nothing raised, no box.
TEST_F(AlertHookTest, StartupAlertsShowInOneBoxOverTheWindow) {
  const std::vector<std::string> raised =
      platform::GatherAlerts([] { platform::ShowAlert("一つ目"); platform::ShowAlert("二つ目"); });
  ASSERT_EQ(raised.size(), 2u);
  for (const bool any : {false, true}) {
    SCOPED_TRACE(any);
    ShowStartupAlerts(frame_.get(), any ? raised : std::vector<std::string>{});
    const ShownBox shown = CloseNextBox(any ? 5000 : 300);
    EXPECT_EQ(shown.text, any ? QStringLiteral("一つ目\n\n二つ目") : QString());
    if (any) {
      EXPECT_EQ(shown.parent, frame_.get());
    }
  }
}

// Brushes that share a texture which is gone each raise the same alert at
// the start; the box names it once, or sixty of them grew it past the
// screen's bottom with its OK button.
TEST_F(AlertHookTest, StartupAlertRaisedManyTimesShowsOnce) {
  std::vector<std::string> raised(60, "ブラシテクスチャが読み込めませんでした brush_texture/canvas.png");
  raised.insert(raised.begin() + 1, "画像が読み込めないブラシを一覧から外しました: b1");
  ShowStartupAlerts(frame_.get(), raised);
  EXPECT_EQ(CloseNextBox(5000).text, QStringLiteral("ブラシテクスチャが読み込めませんでした brush_texture/canvas.png\n\n"
                                  "画像が読み込めないブラシを一覧から外しました: b1"));
}

// A moved texture folder fails every brush's texture, each under its own
// name: the box keeps its size with the first eight and a count, and the
// details hold them all.
TEST_F(AlertHookTest, ManyStartupAlertsKeepTheBoxOnTheScreen) {
  std::vector<std::string> raised;
  for (int i = 0; i < 12; ++i) raised.push_back("ブラシテクスチャが読み込めませんでした t" + std::to_string(i) + ".png");
  ShowStartupAlerts(frame_.get(), raised);
  const ShownBox box = CloseNextBox(5000);
  const QString& shown = box.text;
  const QString& details = box.details;
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.contains("t7.png"));
  EXPECT_FALSE(shown.contains("t8.png"));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("ほか 4 件")));
  EXPECT_EQ(details.count("ブラシテクスチャ"), 12);
  EXPECT_TRUE(details.contains("t11.png"));
}

}  // namespace
