// pravelo: the painting program's main(). The engine starts with the
// program's folder (what ships) and the user's folders (what the user's runs
// write, see AppFolders.h), and ends while the main window and the alert hook
// are still there, so that settings it cannot save are reported. The current
// folder is left as the user started the program in.
//
// `pravelo --check-install` checks an installation without a window (see
// InstallCheck.h).

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "AppEngine.h"
#include "AppFolders.h"
#include "AppShutdown.h"
#include "GuardedApplication.h"
#include "InstallCheck.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "PlatformHooks.h"
#include "Translations.h"
#include "platform/Alert.h"
#include "canvex/Canvex.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], kCheckInstallFlag) == 0) return RunInstallCheck(std::cout);

  GuardedApplication app(argc, argv);
  QApplication::setOrganizationName("canvexui");
  QApplication::setApplicationName("pravelo");

  const CXFolders folders = ProgramFolders(QCoreApplication::applicationDirPath().toStdString());
  if (folders.config.empty()) {
    QMessageBox::critical(nullptr, "Pravelo",
                          QStringLiteral("設定を保存するフォルダーが決まりません。HOME を設定してください。"));
    return 1;
  }
  Canvex engine;
  SetCxEngine(&engine);
  engine.SetFolders(folders);
  const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
  // Until the main window is there, alerts are gathered and shown with it.
  bool started = false;
  std::vector<std::string> startup_alerts = platform::GatherAlerts([&] {
    started = engine.Init(".\\config.ini", program.constData(), ".\\log");
    // After the engine's start, so the log names these seeds as it names the engine's.
    if (started) SeedGuiFiles(folders);
  });
  if (!started) {
    QString text = QStringLiteral("エンジンを開始できませんでした。プログラムを終了します。");
    for (const std::string& t : startup_alerts) text += "\n\n" + QString::fromStdString(t);
    QMessageBox::critical(nullptr, "Pravelo", text);
    engine.End();
    SetCxEngine(nullptr);
    return 1;
  }

  InstallJapaneseTranslations(app);

  int result = 0;
  {
    std::optional<MainFrame> made;
    for (std::string& t : platform::GatherAlerts([&] { made.emplace(&engine); })) {
      startup_alerts.push_back(std::move(t));
    }
    MainFrame& frame = *made;
    InstallPlatformHooks(&frame);
    KeyHookFilter key_hook;
    app.installEventFilter(&key_hook);
    g_KeyHookEnabled = true;
    g_WheelHookEnabled = true;
    frame.show();
    ShowStartupAlerts(&frame, std::move(startup_alerts));
    result = app.exec();
    g_KeyHookEnabled = false;
    g_WheelHookEnabled = false;
    app.removeEventFilter(&key_hook);
    std::vector<std::string> gui_unsaved;
    if (!frame.UnsavedLayout().empty()) gui_unsaved.push_back(frame.UnsavedLayout());
    EndEngineAndReport(engine, gui_unsaved,
                       [](const QString& text) { QMessageBox::warning(nullptr, "Pravelo", text); });
    RemovePlatformHooks();
  }
  SetCxEngine(nullptr);
  return result;
}
