// The main of every test executable: a private environment first, then (for tests of widgets
// and drawing) a QApplication on Qt's offscreen platform unless a platform was chosen.
// Test discovery runs the executables outside CTest's environment, so the main sets what the
// tests need itself.

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/test_env.h"

#ifdef VUVOZE_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
  vuvoze::test::SetUpTestEnvironment(argc, argv);
  ::setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
#ifdef VUVOZE_TEST_GUI
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  QCoreApplication::setOrganizationName("Orvanel");
  QCoreApplication::setApplicationName("Vuvoze");
  return RUN_ALL_TESTS();
}
