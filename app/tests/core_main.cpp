// The core tests' main: a home of their own and a QCoreApplication for timers and signals.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "test_home.h"

int main(int argc, char** argv) {
  vorel_test::isolateHome();
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
