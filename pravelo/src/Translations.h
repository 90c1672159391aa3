#pragma once
// The program speaks Japanese whatever the desktop's language: Qt's own
// texts (file dialogs, the buttons of message boxes, context menus of edit
// fields) come from Qt's Japanese translations, and number and date formats
// follow the Japanese locale.
//
// GUI thread, once, after the QApplication exists and before any window.

class QCoreApplication;

// Installs Qt's Japanese translations into the application. False (and Qt's
// English texts) when they are not installed; the reason is logged.
bool InstallJapaneseTranslations(QCoreApplication& app);
