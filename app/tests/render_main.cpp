// The render tests' main: a home of their own and a QGuiApplication. Without a display (ctest run
// by hand outside xvfb-run) the offscreen platform stands in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "test_home.h"

int main(int argc, char** argv) {
  vorel_test::isolateHome();
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
