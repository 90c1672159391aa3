#include "SaveAllQuestion.h"

#include <QPushButton>

std::unique_ptr<QMessageBox> MakeSaveAllQuestion(const QString& caption, const QStringList& titles,
                                                 QWidget* parent) {
  // One line per name grew the box past the screen's bottom at some fifty
  // documents, and its buttons with it.
  QStringList listed = titles.mid(0, kSaveAllListedNames);
  if (titles.size() > kSaveAllListedNames) {
    listed << QStringLiteral("ほか %1 個").arg(titles.size() - kSaveAllListedNames);
  }
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Question, caption,
      QStringLiteral("次の %1 個のファイルが変更されています。保存しますか?\n\n%2")
          .arg(titles.size())
          .arg(listed.join(QLatin1Char('\n'))),
      QMessageBox::SaveAll | QMessageBox::NoToAll | QMessageBox::Cancel, parent);
  box->button(QMessageBox::SaveAll)->setText(QStringLiteral("すべて保存"));
  box->button(QMessageBox::NoToAll)->setText(QStringLiteral("すべて破棄"));
  box->button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
  box->setDefaultButton(QMessageBox::SaveAll);
  return box;
}
