/*
 * Makes Japanese the default locale first and only then looks for Qt's catalogue, so number and
 * date formats are Japanese even when the texts cannot be loaded.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "canvex/OutputError.h"

bool InstallJapaneseTranslations(QCoreApplication& app) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  // The translator lives as long as the application that uses it.
  auto* qt = new QTranslator(&app);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The lookup goes from the specific name to the general one, such as qtbase_ja_JP before
  // qtbase_ja.
  if (!qt->load(japanese, "qtbase", "_", dir)) {
    OutputError::PushLog(LOG_LEVEL_1, "Qt's Japanese translations are not installed in ",
                         dir.toUtf8().constData());
    delete qt;
    return false;
  }
  QCoreApplication::installTranslator(qt);
  return true;
}
