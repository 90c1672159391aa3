#include "AppShutdown.h"


#include <QStringList>

#include "canvex/Canvex.h"
#include "platform/Alert.h"

void EndEngineAndReport(Canvex& engine, const std::vector<std::string>& also_unsaved,
                        const std::function<void(const QString&)>& report) {
  const std::vector<std::string> raised = platform::GatherAlerts([&] { engine.End(); });

  QStringList files;
  for (const std::string& f : engine.GetUnsavedFiles()) files << QString::fromStdString(f);
  for (const std::string& f : also_unsaved) files << QString::fromStdString(f);
  QStringList alerts;
  for (const std::string& a : raised) alerts << QString::fromStdString(a);
  if (files.isEmpty() && alerts.isEmpty()) return;
  QString text;
  if (!files.isEmpty()) {
    text = QStringLiteral("次の設定を保存できませんでした。ディスクの空き容量と書き込み権限を確認してください。\n\n") +
           files.join('\n');
  }
  if (!alerts.isEmpty()) {
    if (!text.isEmpty()) text += "\n\n";
    text += alerts.join('\n');
  }
  report(text);
}
