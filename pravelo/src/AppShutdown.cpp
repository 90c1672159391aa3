#include "AppShutdown.h"

#include <memory>
#include <mutex>

#include <QStringList>

#include "canvex/Canvex.h"
#include "platform/Alert.h"

void EndEngineAndReport(Canvex& engine, const std::vector<std::string>& also_unsaved,
                        const std::function<void(const QString&)>& report) {
  // A drawing thread's alert may still arrive after the hook is put back:
  // hence the lock and the shared list.
  struct Gathered {
    std::mutex mutex;
    QStringList texts;
  };
  auto gathered = std::make_shared<Gathered>();
  platform::AlertHook previous = platform::SetAlertHook([gathered](const std::string& text) {
    std::lock_guard<std::mutex> g(gathered->mutex);
    gathered->texts << QString::fromStdString(text);
  });
  engine.End();
  platform::SetAlertHook(std::move(previous));

  QStringList files;
  for (const std::string& f : engine.GetUnsavedFiles()) files << QString::fromStdString(f);
  for (const std::string& f : also_unsaved) files << QString::fromStdString(f);
  QStringList alerts;
  {
    std::lock_guard<std::mutex> g(gathered->mutex);
    alerts = gathered->texts;
  }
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
