// One QApplication for every GUI test, on the offscreen platform.

#include <cstdlib>

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "GuardedApplication.h"
#include "Translations.h"

int main(int argc, char** argv) {
  // Offscreen unless the run asks for a real display (the screenshot under Xvfb).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);  // QSettings stay out of the user's home
  GuardedApplication app(argc, argv);  // as the program does
  QApplication::setOrganizationName("canvexui");
  QApplication::setApplicationName("pravelo_test");
  InstallJapaneseTranslations(app);  // as the program does
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
