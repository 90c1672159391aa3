#pragma once
// The quit's one question for several modified documents: "すべて保存",
// "すべて破棄" or "キャンセル" (QMessageBox::SaveAll, NoToAll, Cancel),
// "すべて保存" the default. The names listed are cut after the first few, so
// that the buttons stay on the screen however many documents are open.
//
// GUI thread only.

#include <memory>

#include <QMessageBox>
#include <QStringList>

// At most this many document names are listed; a line counts the rest.
inline constexpr int kSaveAllListedNames = 10;

std::unique_ptr<QMessageBox> MakeSaveAllQuestion(const QString& caption, const QStringList& titles,
                                                 QWidget* parent);
