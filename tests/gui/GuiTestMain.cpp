// One QApplication for every GUI test, on the offscreen platform.

#include <cstdlib>

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QStandardPaths::setTestModeEnabled(true);  // QSettings stay out of the user's home
  QApplication app(argc, argv);
  QApplication::setOrganizationName("canvexui");
  QApplication::setApplicationName("pravelo_test");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
