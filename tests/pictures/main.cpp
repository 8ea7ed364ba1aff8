// Test entry point: picture decoding (fonts for SVG text, image plug-ins) wants a GUI application
// object; the tests run with the offscreen platform.
#include "Picture.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  tintwell::pictures::setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
