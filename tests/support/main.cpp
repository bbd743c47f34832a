#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/fontsubstitutes.h"

// Widgets need an application object; every suite runs on the offscreen platform, with the
// program's own fonts. Settings and data folders of its own keep every suite, and every program
// a suite starts, away from the user's settings and test records.
int main(int argc, char** argv) {
  const QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  plat::InstallFontSubstitutes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
