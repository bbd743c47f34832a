#include <QApplication>
#include <gtest/gtest.h>

#include "platform/fontsubstitutes.h"

// Widgets need an application object; every suite runs on the offscreen platform, with the
// program's own fonts.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  plat::InstallFontSubstitutes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
