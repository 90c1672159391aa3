// pravelo: the painting program's main(). The engine starts with the
// program's folder as its start directory and ends before the Qt
// application goes away, after every window removed its listeners.

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "AppEngine.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "PlatformHooks.h"
#include "Translations.h"
#include "canvex/Canvex.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("canvexui");
  QApplication::setApplicationName("pravelo");

  Canvex engine;
  SetCxEngine(&engine);
  const QByteArray start_dir = QCoreApplication::applicationDirPath().toUtf8();
  const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
  // Plug-in, brush and palette paths in the lists are relative to the
  // current folder: the program runs in its own folder wherever it was started.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  engine.SetStartDirectory(start_dir.constData());
  if (!engine.Init(".\\config.ini", program.constData(), ".\\log")) {
    QMessageBox::critical(nullptr, "Pravelo",
                          QStringLiteral("エンジンを開始できませんでした。プログラムを終了します。"));
    engine.End();
    SetCxEngine(nullptr);
    return 1;
  }

  InstallJapaneseTranslations(app);

  int result = 0;
  {
    MainFrame frame(&engine);
    InstallPlatformHooks(&frame);
    KeyHookFilter key_hook;
    app.installEventFilter(&key_hook);
    g_KeyHookEnabled = true;
    g_WheelHookEnabled = true;
    frame.show();
    result = app.exec();
    g_KeyHookEnabled = false;
    g_WheelHookEnabled = false;
    app.removeEventFilter(&key_hook);
    RemovePlatformHooks();
  }
  engine.End();
  SetCxEngine(nullptr);
  return result;
}
