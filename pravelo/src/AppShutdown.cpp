#include "AppShutdown.h"

#include <QStringList>

#include "AlertDigest.h"
#include "canvex/Canvex.h"
#include "platform/Alert.h"

void EndEngineAndReport(Canvex& engine, const std::vector<std::string>& also_unsaved,
                        const std::function<void(const QString&)>& report) {
  const std::vector<std::string> raised = platform::GatherAlerts([&] { engine.End(); });

  QStringList files;
  for (const std::string& f : engine.GetUnsavedFiles()) files << QString::fromStdString(f);
  for (const std::string& f : also_unsaved) files << QString::fromStdString(f);
  // Each alert once and the box on the screen: fifty brushes of an imported
  // file that cannot be stored on a full disk raise fifty alerts here. The
  // log has them all.
  const QString alerts = QString::fromStdString(DigestAlerts(raised, "\n").shown);
  if (files.isEmpty() && alerts.isEmpty()) return;
  QString text;
  if (!files.isEmpty()) {
    text = QStringLiteral("次の設定を保存できませんでした。ディスクの空き容量と書き込み権限を確認してください。\n\n") +
           files.join('\n');
  }
  if (!alerts.isEmpty()) {
    if (!text.isEmpty()) text += "\n\n";
    text += alerts;
  }
  report(text);
}
