// Runs the tests inside a Qt application object on the offscreen platform, which needs no
// display: fonts, images and widgets work as in the program.
#include <gtest/gtest.h>

#ifdef ZANTREL_TEST_GUI_APPLICATION
#include <QGuiApplication>
using Application = QGuiApplication;
#else
#include <QApplication>
using Application = QApplication;
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
