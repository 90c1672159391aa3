// Ending the engine at exit: settings that cannot be written are named to the
// user in one message, with the alerts raised meanwhile.

#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>

#include "AppShutdown.h"
#include "GuiFixture.h"
#include "canvex/CXImgBrush.h"
#include "canvex/Canvex.h"
#include "platform/Alert.h"

namespace {

using ShutdownReportTest = GuiFixture;

TEST_F(ShutdownReportTest, UnsavedSettingsAreNamedInOneMessage) {
  // Read-only files where the engine writes at the end (a full disk fails the same way).
  const std::string ini = dir_.File("config.ini");
  const std::string brushes = dir_.File("config/brush.xml");
  for (const std::string& f : {ini, brushes}) {
    WriteAll(f, "kept");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
  }
  // Alerts must not show a box of their own while the engine ends.
  int boxes = 0;
  platform::AlertHook previous = platform::SetAlertHook([&](const std::string&) { ++boxes; });
  QStringList reports;
  EndEngineAndReport(*engine_, {dir_.File("layout.ini")}, [&](const QString& text) { reports << text; });
  platform::SetAlertHook(std::move(previous));

  EXPECT_EQ(boxes, 0);
  ASSERT_EQ(reports.size(), 1);
  for (const std::string& f : {ini, brushes, dir_.File("layout.ini")}) {
    EXPECT_TRUE(reports[0].contains(QString::fromStdString(f))) << f << "\n" << reports[0].toStdString();
  }
  EXPECT_TRUE(reports[0].contains(QStringLiteral("ブラシ設定ファイルの書き込みに失敗しました")));
  EXPECT_EQ(ReadAll(ini), "kept");
}

TEST_F(ShutdownReportTest, NothingIsSaidWhenEverythingWasSaved) {
  QStringList reports;
  EndEngineAndReport(*engine_, {}, [&](const QString& text) { reports << text; });
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_TRUE(engine_->GetUnsavedFiles().empty());
}

// Fifty pictures of an imported brush file that cannot be stored raise fifty
// alerts on the way out; the message names the first eight and counts the
// rest, so it stays on the screen with its OK button (the log has them all).
TEST_F(ShutdownReportTest, ManyAlertsKeepTheMessageOnTheScreen) {
  const std::vector<uint8_t> picture(8 * 8, 255);
  for (int i = 1; i <= 12; ++i) {
    auto imported = CreateCXImgBrush();
    imported->CreateBrush(picture.data(), 8, 8, 8);
    engine_->AddBrush(imported);
    // Each picture's file leads into a folder that is not there.
    const std::string link = dir_.File("config/brush_img" + std::to_string(i) + ".cxb");
    ASSERT_EQ(::symlink(dir_.File("gone/p.cxb").c_str(), link.c_str()), 0) << link;
  }
  QStringList reports;
  EndEngineAndReport(*engine_, {}, [&](const QString& text) { reports << text; });
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(QString::fromStdString(dir_.File("config/brush_img8.cxb"))));
  EXPECT_FALSE(reports[0].contains(QString::fromStdString(dir_.File("config/brush_img9.cxb"))));
  EXPECT_TRUE(reports[0].endsWith(QStringLiteral("ほか 4 件"))) << reports[0].toStdString();
}

}  // namespace
