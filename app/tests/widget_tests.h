// The widget tests share one program: each test file registers its main under the file's name, and
// the program runs the one its first argument names, so ctest still starts every test class in a
// process of its own, with its own home and application object.
//
//   VOREL_WIDGET_TEST(about_test)(int argc, char** argv) { ... return QTest::qExec(...); }
//
// The registered main sees the arguments without the name: QtTest's options pass through.
#pragma once

namespace vorel_test {

using WidgetTestMain = int (*)(int argc, char** argv);

// Adds a test file's main under its name; returns true so a file-level constant can call it.
bool registerWidgetTest(const char* name, WidgetTestMain main);

}  // namespace vorel_test

#define VOREL_WIDGET_TEST(name)                                                              \
  static int name##_main(int argc, char** argv);                                             \
  [[maybe_unused]] static const bool name##_registered =                                     \
      ::vorel_test::registerWidgetTest(#name, name##_main);                                  \
  static int name##_main
