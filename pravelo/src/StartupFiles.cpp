#include "StartupFiles.h"

#include <QDir>
#include <QTimer>

#include "MainFrame.h"
#include "PlatformHooks.h"
#include "platform/Alert.h"

std::vector<std::string> StartupFilePaths(const QStringList& arguments, const QString& working_folder) {
  std::vector<std::string> paths;
  const QDir folder(working_folder);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].isEmpty()) continue;
    // Kept absolute: the document's name must lead to its file whatever the
    // folder later.
    paths.push_back(QDir::cleanPath(folder.absoluteFilePath(arguments[i])).toStdString());
  }
  return paths;
}

void OpenStartupFiles(MainFrame* frame, std::vector<std::string> paths, std::vector<std::string> alerts) {
  QTimer::singleShot(0, frame, [frame, paths = std::move(paths), alerts = std::move(alerts)]() mutable {
    // Gathered, so several refused files do not stop the others behind a
    // box each.
    for (std::string& text : platform::GatherAlerts([&] {
           for (const std::string& path : paths) frame->OpenOrActivate(path);
         })) {
      alerts.push_back(std::move(text));
    }
    ShowStartupAlerts(frame, std::move(alerts));
  });
}
